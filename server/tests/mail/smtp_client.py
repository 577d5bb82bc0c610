#!/usr/bin/env python3
"""Sends one kind of message to the Gateway's mail intake with Python's smtplib.

usage: smtp_client.py PORT RECIPIENT CASE [MARKER]
Prints "sent", or "refused CODE" when the server refuses the message, or for
the "dialogue" case one "COMMAND CODE" line per command.
"""
import smtplib
import sys
from email.mime.application import MIMEApplication
from email.mime.multipart import MIMEMultipart
from email.mime.text import MIMEText

SENDER = "jorg@example.de"


def headers(recipient, subject, extra=b""):
    return (
        b"From: =?ISO-8859-1?Q?J=F6rg_M=FCller?= <jorg@example.de>\r\n"
        b"To: " + recipient.encode() + b"\r\n"
        b"Subject: " + subject + b"\r\n"
        b"Message-ID: <case@example.de>\r\nMIME-Version: 1.0\r\n" + extra
    )


def plain(recipient, marker):
    return headers(recipient, b"Plain " + marker.encode()) + (
        b"Content-Type: text/plain; charset=utf-8\r\n\r\n"
        b"Hello there,\r\n.line starting with a dot\r\nbye\r\n"
    )


def alternative(recipient, marker):
    message = MIMEMultipart("alternative")
    message["From"] = "Ann Lee <ann@shop.example>"
    message["To"] = recipient
    message["Subject"] = "Alternative " + marker
    message.attach(MIMEText("The text part", "plain", "utf-8"))
    message.attach(MIMEText("<p>The <b>HTML</b> part</p>", "html", "utf-8"))
    return message.as_bytes()


def latin1(recipient, marker):
    return headers(recipient, b"Latin " + marker.encode()) + (
        b"Content-Type: text/plain; charset=iso-8859-1\r\n"
        b"Content-Transfer-Encoding: 8bit\r\n\r\n"
        b"Gr\xfc\xdfe aus K\xf6ln\r\n"
    )


def encoded_subject(recipient, marker):
    # "Über café ☕ " + marker, in base64 UTF-8
    import base64

    word = base64.b64encode(("Über café ☕ " + marker).encode()).decode()
    return headers(recipient, b"=?UTF-8?B?" + word.encode() + b"?=") + (
        b"Content-Type: text/plain; charset=koi8-r\r\n"
        b"Content-Transfer-Encoding: quoted-printable\r\n\r\n"
        b"=F0=D2=C9=D7=C5=D4\r\n"
    )


def attachment(recipient, marker):
    message = MIMEMultipart()
    message["From"] = "reports@data.example"
    message["To"] = recipient
    message["Subject"] = "Attachment " + marker
    message.attach(MIMEText("See the file.", "plain", "utf-8"))
    part = MIMEApplication(bytes(range(256)) * 4, "octet-stream")
    part.add_header("Content-Disposition", "attachment", filename="numbers.bin")
    message.attach(part)
    return message.as_bytes()


def big(recipient, marker):
    line = b"x" * 998 + b"\r\n"
    return plain(recipient, marker) + line * (26 * 1024 * 1024 // len(line) + 1)


def dialogue(port, recipient):
    with smtplib.SMTP("127.0.0.1", port) as client:
        steps = [
            ("MAIL", lambda: client.docmd("MAIL", "FROM:<" + SENDER + ">")),
            ("EHLO", lambda: client.ehlo("client.example")),
            ("RCPT-BEFORE-MAIL", lambda: client.docmd("RCPT", "TO:<" + recipient + ">")),
            ("DATA-BEFORE-MAIL", lambda: client.docmd("DATA")),
            ("MAIL-BAD", lambda: client.docmd("MAIL", "FROM:nobody")),
            ("MAIL", lambda: client.docmd("MAIL", "FROM:<" + SENDER + ">")),
            ("MAIL-AGAIN", lambda: client.docmd("MAIL", "FROM:<" + SENDER + ">")),
            ("DATA-NO-RCPT", lambda: client.docmd("DATA")),
            ("RSET", lambda: client.docmd("RSET")),
            ("RCPT-AFTER-RSET", lambda: client.docmd("RCPT", "TO:<" + recipient + ">")),
            ("NOOP", lambda: client.docmd("NOOP")),
            ("BOGUS", lambda: client.docmd("BOGUS")),
            ("QUIT", lambda: client.docmd("QUIT")),
        ]
        for name, step in steps:
            code = step()[0]
            print(name, code)
            if name == "EHLO":
                print("SIZE", client.esmtp_features.get("size", "-"))
                print("8BITMIME", "8bitmime" in client.esmtp_features)
        client.sock.close()
        client.sock = None


def main():
    port, recipient, case = int(sys.argv[1]), sys.argv[2], sys.argv[3]
    marker = sys.argv[4] if len(sys.argv) > 4 else ""
    if case == "dialogue":
        return dialogue(port, recipient)
    with smtplib.SMTP("127.0.0.1", port) as client:
        try:
            if case == "big-undeclared":
                # No SIZE parameter: the limit must hold while DATA is read.
                client.ehlo("client.example")
                client.mail(SENDER)
                client.rcpt(recipient)
                code, _ = client.data(big(recipient, marker))
                print("sent" if code == 250 else "refused %d" % code)
                return
            builders = {
                "plain": plain,
                "alternative": alternative,
                "latin1": latin1,
                "encoded-subject": encoded_subject,
                "attachment": attachment,
                "big": big,
            }
            client.sendmail(SENDER, [recipient], builders[case](recipient, marker))
            print("sent")
        except smtplib.SMTPRecipientsRefused as error:
            print("refused %d" % list(error.recipients.values())[0][0])
        except (smtplib.SMTPSenderRefused, smtplib.SMTPDataError) as error:
            print("refused %d" % error.smtp_code)


if __name__ == "__main__":
    main()
