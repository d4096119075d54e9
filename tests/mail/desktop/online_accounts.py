#!/usr/bin/python3
"""A stand-in for the desktop's online accounts service (org.gnome.OnlineAccounts) on the
session bus it is started on, for accounts signed in with a token, which the real daemon can
only have with a real provider on the internet.

    online_accounts.py FOLDER

FOLDER/accounts.json lists the accounts, read at every call:
    [{"id": ..., "address": ..., "provider": ..., "imap": "host:port", "smtp": "host:port",
      "imapSsl": bool, "imapTls": bool, "smtpSsl": bool, "smtpTls": bool,
      "tokens": ["first token", "second", ...]}]
GetAccessToken gives each account's tokens in turn (the last one again once they run out).
Every call is appended to FOLDER/calls as "ACCOUNT METHOD"; FOLDER/ready appears once the
service owns its name.
"""

import json
import os
import sys

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

NAME = "org.gnome.OnlineAccounts"
ROOT = "/org/gnome/OnlineAccounts"
ACCOUNT = NAME + ".Account"
MAIL = NAME + ".Mail"
OAUTH2 = NAME + ".OAuth2Based"
PROPS = "org.freedesktop.DBus.Properties"

folder = sys.argv[1]
handed_out = {}  # account id -> tokens given so far


def accounts():
    with open(os.path.join(folder, "accounts.json")) as f:
        return json.load(f)


def note(line):
    with open(os.path.join(folder, "calls"), "a") as f:
        f.write(line + "\n")


def path_of(account):
    return dbus.ObjectPath(ROOT + "/Accounts/" + account["id"])


def interfaces(a):
    user = dbus.String(a["address"])
    return {
        ACCOUNT: {
            "Id": dbus.String(a["id"]),
            "ProviderType": dbus.String("kestrin_test"),
            "ProviderName": dbus.String(a.get("provider", "Test Provider")),
            "PresentationIdentity": user,
            "Identity": user,
            "AttentionNeeded": dbus.Boolean(False),
            "MailDisabled": dbus.Boolean(False),
        },
        MAIL: {
            "EmailAddress": user,
            "Name": dbus.String(a["address"].split("@")[0]),
            "ImapSupported": dbus.Boolean(True),
            "ImapHost": dbus.String(a["imap"]),
            "ImapUserName": user,
            "ImapUseSsl": dbus.Boolean(a.get("imapSsl", False)),
            "ImapUseTls": dbus.Boolean(a.get("imapTls", False)),
            "ImapAcceptSslErrors": dbus.Boolean(False),
            "SmtpSupported": dbus.Boolean(True),
            "SmtpHost": dbus.String(a["smtp"]),
            "SmtpUserName": user,
            "SmtpUseAuth": dbus.Boolean(True),
            "SmtpAuthXoauth2": dbus.Boolean(True),
            "SmtpUseSsl": dbus.Boolean(a.get("smtpSsl", False)),
            "SmtpUseTls": dbus.Boolean(a.get("smtpTls", False)),
            "SmtpAcceptSslErrors": dbus.Boolean(False),
        },
        OAUTH2: {"ClientId": dbus.String("kestrin-test"), "ClientSecret": dbus.String("")},
    }


class Manager(dbus.service.Object):
    @dbus.service.method("org.freedesktop.DBus.ObjectManager", out_signature="a{oa{sa{sv}}}")
    def GetManagedObjects(self):
        note("- GetManagedObjects")
        return {path_of(a): interfaces(a) for a in accounts()}


class Account(dbus.service.FallbackObject):
    """Every account object, told apart by the last part of its path."""

    def account(self, path):
        wanted = path.rsplit("/", 1)[-1]
        for a in accounts():
            if a["id"] == wanted:
                return a
        raise dbus.DBusException("no such account", name="org.freedesktop.DBus.Error.UnknownObject")

    @dbus.service.method(OAUTH2, out_signature="si", path_keyword="path")
    def GetAccessToken(self, path):
        a = self.account(path)
        n = handed_out.get(a["id"], 0)
        handed_out[a["id"]] = n + 1
        note(a["id"] + " GetAccessToken")
        tokens = a["tokens"]
        if not tokens:
            raise dbus.DBusException("the provider refused to sign in", name="org.gnome.OnlineAccounts.Error.NotAuthorized")
        return tokens[min(n, len(tokens) - 1)], 3600

    @dbus.service.method(ACCOUNT, out_signature="i", path_keyword="path")
    def EnsureCredentials(self, path):
        note(self.account(path)["id"] + " EnsureCredentials")
        return 3600

    @dbus.service.method(PROPS, in_signature="s", out_signature="a{sv}", path_keyword="path")
    def GetAll(self, interface, path):
        return interfaces(self.account(path)).get(interface, {})

    @dbus.service.method(PROPS, in_signature="ss", out_signature="v", path_keyword="path")
    def Get(self, interface, name, path):
        return interfaces(self.account(path))[interface][name]


dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
bus = dbus.SessionBus()
manager = Manager(bus, ROOT)
account_objects = Account(bus, ROOT + "/Accounts")
name = dbus.service.BusName(NAME, bus)
open(os.path.join(folder, "ready"), "w").close()
GLib.MainLoop().run()
