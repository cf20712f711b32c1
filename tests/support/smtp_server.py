#!/usr/bin/python3
"""A local SMTP server for the mail tests.

    smtp_server.py FOLDER

Listens on a free port of 127.0.0.1 and prints it, one line, once it
listens. Each message received is stored in FOLDER as NNN.eml (the bytes as
they came) and NNN.json, what Python's own e-mail parser reads in it:
envelope sender and recipients, the headers decoded, the body text and each
attachment's name, type and bytes (base64). The .json is written last, by a
rename. The server stops when its standard input closes.
"""

import asyncio
import base64
import email
import email.policy
import json
import os
import sys

from aiosmtpd.smtp import SMTP


class Store:
    def __init__(self, folder):
        self.folder = folder
        self.count = 0

    def write(self, name, data):
        path = os.path.join(self.folder, name)
        with open(path + ".tmp", "wb") as f:
            f.write(data)
        os.replace(path + ".tmp", path)

    async def handle_DATA(self, server, session, envelope):
        self.count += 1
        base = "%03d" % self.count
        raw = envelope.original_content
        self.write(base + ".eml", raw)
        msg = email.message_from_bytes(raw, policy=email.policy.default)
        body = msg.get_body(preferencelist=("plain",))
        summary = {
            "mail_from": envelope.mail_from,
            "rcpt_tos": envelope.rcpt_tos,
            "headers": {k.lower(): str(v) for k, v in msg.items()},
            "body": body.get_content() if body is not None else None,
            "attachments": [
                {
                    "name": part.get_filename(),
                    "type": part.get_content_type(),
                    "data": base64.b64encode(part.get_payload(decode=True) or b"").decode("ascii"),
                }
                for part in msg.iter_attachments()
            ],
        }
        self.write(base + ".json", json.dumps(summary).encode("utf-8"))
        return "250 OK"


async def main(folder):
    loop = asyncio.get_running_loop()
    store = Store(folder)
    server = await loop.create_server(lambda: SMTP(store, hostname="localhost"), "127.0.0.1", 0)
    print(server.sockets[0].getsockname()[1], flush=True)
    stop = loop.create_future()

    def on_input():
        if not os.read(sys.stdin.fileno(), 4096) and not stop.done():
            stop.set_result(None)

    loop.add_reader(sys.stdin.fileno(), on_input)
    await stop
    server.close()


if __name__ == "__main__":
    asyncio.run(main(sys.argv[1]))
