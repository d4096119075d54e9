#!/usr/bin/python3
"""A desktop keyring stand-in for the tests: just enough of the Secret Service API
(org.freedesktop.secrets, as libsecret uses it for QtKeychain) on the session bus it is
started on, with keyring prompts that answer late.

    secret_service.py FOLDER

FOLDER/delay holds the seconds a prompt takes to answer (none or 0: the keyring is unlocked
and asks nothing). While it is above 0, the keyring is locked: creating the default keyring,
storing an item and unlocking items found by a search each need a prompt. Every stored
secret is appended to FOLDER/stored as "ATTRIBUTE=VALUE ... -> SECRET" lines, every call to
FOLDER/calls. FOLDER/ready appears once the service owns its name.
"""

import os
import sys

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

BUS_NAME = "org.freedesktop.secrets"
ROOT = "/org/freedesktop/secrets"
SERVICE_IFACE = "org.freedesktop.Secret.Service"
COLLECTION_IFACE = "org.freedesktop.Secret.Collection"
ITEM_IFACE = "org.freedesktop.Secret.Item"
PROMPT_IFACE = "org.freedesktop.Secret.Prompt"
PROPS_IFACE = "org.freedesktop.DBus.Properties"
NO_PROMPT = dbus.ObjectPath("/")

folder = sys.argv[1]


def delay():
    try:
        with open(os.path.join(folder, "delay")) as f:
            return float(f.read().strip() or 0)
    except FileNotFoundError:
        return 0.0


def note(name, line):
    with open(os.path.join(folder, name), "a") as f:
        f.write(line + "\n")


class NoSuchObject(dbus.DBusException):
    _dbus_error_name = "org.freedesktop.Secret.Error.NoSuchObject"


class NotSupported(dbus.DBusException):
    _dbus_error_name = "org.freedesktop.DBus.Error.NotSupported"


class Properties(dbus.service.Object):
    """Objects whose D-Bus properties are a dict per interface."""

    def props(self):
        return {}

    @dbus.service.method(PROPS_IFACE, in_signature="ss", out_signature="v")
    def Get(self, interface, name):
        return self.props().get(interface, {})[name]

    @dbus.service.method(PROPS_IFACE, in_signature="s", out_signature="a{sv}")
    def GetAll(self, interface):
        return self.props().get(interface, {})

    @dbus.service.method(PROPS_IFACE, in_signature="ssv", out_signature="")
    def Set(self, interface, name, value):
        pass


class Prompt(dbus.service.Object):
    """A keyring prompt: the player answers after `delay()` seconds."""

    count = 0

    def __init__(self, bus, on_done):
        Prompt.count += 1
        self.path = "%s/prompt/p%d" % (ROOT, Prompt.count)
        super().__init__(bus, self.path)
        self.on_done = on_done

    @dbus.service.method(PROMPT_IFACE, in_signature="s", out_signature="")
    def Prompt(self, window_id):
        note("calls", "Prompt.Prompt")
        GLib.timeout_add(int(delay() * 1000), self.answer)

    @dbus.service.method(PROMPT_IFACE, in_signature="", out_signature="")
    def Dismiss(self):
        note("calls", "Prompt.Dismiss")
        self.Completed(True, dbus.String("", variant_level=1))

    @dbus.service.signal(PROMPT_IFACE, signature="bv")
    def Completed(self, dismissed, result):
        pass

    def answer(self):
        self.Completed(False, self.on_done())
        return False


class Item(Properties):
    def __init__(self, bus, path, attributes, label, secret):
        super().__init__(bus, path)
        self.path = path
        self.attributes = dict(attributes)
        self.label = label
        self.secret = bytes(secret)

    def props(self):
        return {ITEM_IFACE: {
            "Locked": dbus.Boolean(delay() > 0),
            "Attributes": dbus.Dictionary(self.attributes, signature="ss"),
            "Label": dbus.String(self.label),
            "Created": dbus.UInt64(0),
            "Modified": dbus.UInt64(0),
        }}

    @dbus.service.method(ITEM_IFACE, in_signature="o", out_signature="(oayays)")
    def GetSecret(self, session):
        return (session, dbus.ByteArray(b""), dbus.ByteArray(self.secret), "text/plain")

    @dbus.service.method(ITEM_IFACE, in_signature="", out_signature="o")
    def Delete(self):
        keyring.items.remove(self)
        self.remove_from_connection()
        return NO_PROMPT


class Collection(Properties):
    """The default keyring, reached by its own path and by the alias "default"."""

    def __init__(self, bus, path):
        super().__init__(bus, path)
        self.path = path
        self.unlocked_by_creation = False

    def props(self):
        return {COLLECTION_IFACE: {
            "Items": dbus.Array([i.path for i in keyring.items], signature="o"),
            "Label": dbus.String("Default keyring"),
            "Locked": dbus.Boolean(delay() > 0),
            "Created": dbus.UInt64(0),
            "Modified": dbus.UInt64(0),
        }}

    @dbus.service.method(COLLECTION_IFACE, in_signature="a{sv}(oayays)b", out_signature="oo")
    def CreateItem(self, properties, secret, replace):
        note("calls", "Collection.CreateItem")
        if not keyring.collection:
            raise NoSuchObject("No such collection")
        attributes = dict(properties.get("org.freedesktop.Secret.Item.Attributes", {}))
        label = str(properties.get("org.freedesktop.Secret.Item.Label", ""))

        def store():
            return dbus.ObjectPath(keyring.store(attributes, label, secret[2], replace), variant_level=1)

        # A keyring just created by its own prompt is open; a locked one asks again.
        if delay() > 0 and not keyring.collection.unlocked_by_creation:
            return NO_PROMPT, dbus.ObjectPath(Prompt(self.connection, store).path)
        keyring.collection.unlocked_by_creation = False
        return store(), NO_PROMPT

    @dbus.service.method(COLLECTION_IFACE, in_signature="a{ss}", out_signature="ao")
    def SearchItems(self, attributes):
        return dbus.Array([i.path for i in keyring.matching(attributes)], signature="o")


class Alias(Collection):
    """The path /aliases/default: the default keyring, or NoSuchObject before it exists."""

    def props(self):
        if not keyring.collection:
            raise NoSuchObject("No such collection")
        return super().props()


class Service(Properties):
    def __init__(self, bus):
        super().__init__(bus, ROOT)
        self.bus = bus
        self.items = []
        self.collection = None
        self.sessions = 0
        Alias(bus, ROOT + "/aliases/default")

    def props(self):
        collections = [self.collection.path] if self.collection else []
        return {SERVICE_IFACE: {"Collections": dbus.Array(collections, signature="o")}}

    def matching(self, attributes):
        return [i for i in self.items if all(i.attributes.get(k) == v for k, v in attributes.items())]

    def store(self, attributes, label, secret, replace):
        for old in self.matching(attributes) if replace else []:
            old.secret = bytes(secret)
            note("stored", " ".join("%s=%s" % kv for kv in sorted(attributes.items())) + " -> " +
                 bytes(secret).decode())
            return old.path
        path = "%s/collection/login/i%d" % (ROOT, len(self.items) + 1)
        self.items.append(Item(self.bus, path, attributes, label, secret))
        note("stored", " ".join("%s=%s" % kv for kv in sorted(attributes.items())) + " -> " +
             bytes(secret).decode())
        return path

    @dbus.service.method(SERVICE_IFACE, in_signature="sv", out_signature="vo")
    def OpenSession(self, algorithm, value):
        note("calls", "Service.OpenSession " + algorithm)
        if algorithm != "plain":
            raise NotSupported("Only plain sessions here")
        self.sessions += 1
        return dbus.String("", variant_level=1), dbus.ObjectPath("%s/session/s%d" % (ROOT, self.sessions))

    @dbus.service.method(SERVICE_IFACE, in_signature="a{sv}s", out_signature="oo")
    def CreateCollection(self, properties, alias):
        note("calls", "Service.CreateCollection " + alias)

        def create():
            if not self.collection:
                self.collection = Collection(self.bus, ROOT + "/collection/login")
                self.collection.unlocked_by_creation = True
            return dbus.ObjectPath(self.collection.path, variant_level=1)

        # A new keyring asks the player for its password first.
        if delay() > 0:
            return NO_PROMPT, dbus.ObjectPath(Prompt(self.bus, create).path)
        return create(), NO_PROMPT

    @dbus.service.method(SERVICE_IFACE, in_signature="a{ss}", out_signature="aoao")
    def SearchItems(self, attributes):
        note("calls", "Service.SearchItems")
        found = dbus.Array([i.path for i in self.matching(attributes)], signature="o")
        if delay() > 0:
            return dbus.Array([], signature="o"), found
        return found, dbus.Array([], signature="o")

    @dbus.service.method(SERVICE_IFACE, in_signature="ao", out_signature="aoo")
    def Unlock(self, objects):
        note("calls", "Service.Unlock")
        if delay() > 0:
            prompt = Prompt(self.bus, lambda: dbus.Array(objects, signature="o", variant_level=1))
            return dbus.Array([], signature="o"), dbus.ObjectPath(prompt.path)
        return dbus.Array(objects, signature="o"), NO_PROMPT

    @dbus.service.method(SERVICE_IFACE, in_signature="ao", out_signature="aoo")
    def Lock(self, objects):
        return dbus.Array([], signature="o"), NO_PROMPT

    @dbus.service.method(SERVICE_IFACE, in_signature="aoo", out_signature="a{o(oayays)}")
    def GetSecrets(self, items, session):
        note("calls", "Service.GetSecrets")
        found = {}
        for i in self.items:
            if i.path in items:
                found[dbus.ObjectPath(i.path)] = (session, dbus.ByteArray(b""), dbus.ByteArray(i.secret),
                                                  "text/plain")
        return dbus.Dictionary(found, signature="o(oayays)")

    @dbus.service.method(SERVICE_IFACE, in_signature="s", out_signature="o")
    def ReadAlias(self, name):
        note("calls", "Service.ReadAlias " + name)
        if name == "default" and self.collection:
            return dbus.ObjectPath(self.collection.path)
        return NO_PROMPT

    @dbus.service.method(SERVICE_IFACE, in_signature="so", out_signature="")
    def SetAlias(self, name, collection):
        pass


dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
session_bus = dbus.SessionBus()
keyring = Service(session_bus)
owner = dbus.service.BusName(BUS_NAME, session_bus)
open(os.path.join(folder, "ready"), "w").close()
GLib.MainLoop().run()
