#!/usr/bin/python3
"""SMTP peer for the mail tests: aiosmtpd listening on HOST PORT (0: any free port).

Writes the port it listens on to FOLDER/port once it accepts connections, and keeps every
message it accepts as FOLDER/<n>.envelope (sender, then recipients, one a line) and
FOLDER/<n>.data (the message bytes, transparency removed). Recipients at "refused.test" are
refused with 550. Runs until terminated.
"""
import asyncio
import os
import sys

from aiosmtpd.smtp import SMTP


class KeepMessages:
    def __init__(self, folder):
        self.folder = folder
        self.count = 0

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if address.endswith("@refused.test"):
            return "550 not relaying to that domain"
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        self.count += 1
        base = os.path.join(self.folder, str(self.count))
        with open(base + ".data.tmp", "wb") as data:
            data.write(envelope.original_content)
        with open(base + ".envelope", "w") as names:
            names.write("\n".join([envelope.mail_from] + envelope.rcpt_tos) + "\n")
        os.rename(base + ".data.tmp", base + ".data")
        return "250 OK"


async def serve(folder, host, port):
    handler = KeepMessages(folder)
    loop = asyncio.get_running_loop()
    # A fixed host name: the default would ask the resolver for this machine's name.
    server = await loop.create_server(lambda: SMTP(handler, hostname="peer.test"), host, port)
    bound = server.sockets[0].getsockname()[1]
    with open(os.path.join(folder, "port.tmp"), "w") as out:
        out.write(str(bound))
    os.rename(os.path.join(folder, "port.tmp"), os.path.join(folder, "port"))
    async with server:
        await server.serve_forever()


if __name__ == "__main__":
    asyncio.run(serve(sys.argv[1], sys.argv[2], int(sys.argv[3])))
