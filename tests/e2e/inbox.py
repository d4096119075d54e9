"""A player's inbox on the loopback IMAP server, looked at from outside the program: what the
other side's mail program would show. Tests share these inboxes, so everything here goes by the
game's start time, which is in every subject the game sends."""

import email
import email.policy
import email.utils
import imaplib
import time
from email.message import EmailMessage

from desk import HarnessError

HOST, PORT = "127.0.0.1", 1143
CHALLENGE = "You've been challenged to a game of Kestrin' by "


class Mail:
    def __init__(self, uid, raw):
        self.uid = uid
        self.message = email.message_from_bytes(raw, policy=email.policy.default)
        # A long subject may be folded right after "Subject:": the fold is no part of it.
        self.subject = str(self.message["Subject"] or "").strip()
        self.sender = str(self.message["From"] or "")
        self.recipient = str(self.message["To"] or "")
        self.flags = ()
        self.received = None  # when the server took it, in seconds since the epoch

    def text(self):
        part = self.message.get_body(preferencelist=("plain",))
        return part.get_content() if part is not None else ""

    def attachment(self, name):
        """The bytes of the attachment called `name`, or None."""
        for part in self.message.iter_attachments():
            if part.get_filename() == name:
                return part.get_payload(decode=True)
        return None

    def answer_address(self):
        """The bare address an answer goes to: Reply-To, else From."""
        return email.utils.parseaddr(str(self.message["Reply-To"] or self.sender))[1]

    def __repr__(self):
        return f"<mail {self.uid} from {self.sender!r}: {self.subject!r}>"


class Mailbox:
    def __init__(self, address, password):
        self.address = address
        self.password = password

    def _session(self):
        imap = imaplib.IMAP4(HOST, PORT, timeout=20)
        imap.login(self.address, self.password)
        imap.select("INBOX")
        return imap

    def find(self, subject_part):
        """Every mail whose subject holds `subject_part`, in inbox order."""
        imap = self._session()
        try:
            quoted = '"' + subject_part.replace("\\", "\\\\").replace('"', '\\"') + '"'
            status, data = imap.uid("SEARCH", "SUBJECT", quoted)
            if status != "OK":
                raise HarnessError(f"IMAP search in {self.address}'s inbox failed: {data}")
            mails = []
            for uid in data[0].split():
                status, parts = imap.uid("FETCH", uid, "(FLAGS INTERNALDATE BODY.PEEK[])")
                fetched = next((p for p in parts if isinstance(p, tuple)), None)
                if status == "OK" and fetched and fetched[1]:
                    mail = Mail(uid.decode(), fetched[1])
                    mail.flags = tuple(f.decode() for f in imaplib.ParseFlags(fetched[0]))
                    date = imaplib.Internaldate2tuple(fetched[0])
                    mail.received = time.mktime(date) if date else None
                    mails.append(mail)
            return [m for m in mails if subject_part in m.subject]
        finally:
            imap.logout()

    def challenges(self):
        """Every mail whose subject is a challenge's, whoever sent it."""
        return [m for m in self.find(CHALLENGE) if m.subject.startswith(CHALLENGE)]

    def append(self, sender, subject, text, attachment=None, reply_to=None):
        """Puts a mail in the inbox as if it had been delivered (unread), and returns it."""
        msg = EmailMessage()
        msg["From"] = sender
        msg["To"] = self.address
        if reply_to:
            msg["Reply-To"] = reply_to
        msg["Subject"] = subject
        msg["Date"] = email.utils.formatdate(localtime=True)
        msg["Message-ID"] = email.utils.make_msgid(domain="e2e.example.test")
        msg.set_content(text)
        if attachment is not None:
            name, data = attachment
            msg.add_attachment(data, maintype="application", subtype="octet-stream", filename=name)
        imap = self._session()
        try:
            status, data = imap.append("INBOX", "", imaplib.Time2Internaldate(time.time()),
                                       msg.as_bytes(policy=email.policy.SMTP))
            if status != "OK":
                raise HarnessError(f"IMAP append to {self.address}'s inbox failed: {data}")
        finally:
            imap.logout()
        found = [m for m in self.find(subject) if m.message["Message-ID"] == msg["Message-ID"]]
        if len(found) != 1:
            raise HarnessError(f"the mail {subject!r} appended to {self.address}'s inbox is not there: {found}")
        return found[0]

    def wait(self, what, subject_part, match=None, timeout=60.0):
        """Waits for the first mail with that text in its subject (for which `match` holds, if
        given) and returns it."""
        end = time.monotonic() + timeout
        while True:
            mails = self.find(subject_part)
            found = [x for x in mails if match is None or match(x)]
            if found:
                return found[0]
            if time.monotonic() > end:
                raise HarnessError(f"no {what} in {self.address}'s inbox after {timeout:.0f} s "
                                   f"(found {mails})")
            time.sleep(0.5)

    def delete(self, mails):
        if not mails:
            return
        imap = self._session()
        try:
            uids = ",".join(m.uid for m in mails)
            imap.uid("STORE", uids, "+FLAGS.SILENT", r"(\Deleted)")
            imap.uid("EXPUNGE", uids)
        finally:
            imap.logout()
