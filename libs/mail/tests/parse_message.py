#!/usr/bin/python3
"""Reads the message in FILE with Python's email parser (the default policy) and prints what a
mail program would show: the number of defects found in the message and its headers, their
kinds, the decoded Subject, the To and From addresses, the Date as UTC, the content type and
charset, then the decoded text (line ends as \\n) after a line "body:"."""
import sys
from datetime import timezone
from email import message_from_bytes, policy

message = message_from_bytes(open(sys.argv[1], "rb").read(), policy=policy.default)
defects = list(message.defects)
for name, value in message.items():
    defects += getattr(value, "defects", [])
print("defects:", len(defects), " ".join(type(d).__name__ for d in defects))
print("subject:", str(message["subject"]))
print("to:", " ".join(a.addr_spec for a in message["to"].addresses))
print("from:", " ".join(a.addr_spec for a in message["from"].addresses))
date = message["date"].datetime
print("date:", date.astimezone(timezone.utc).isoformat() if date.tzinfo else "without zone")
print("type:", message.get_content_type(), message.get_content_charset())
print("body:")
sys.stdout.write(message.get_content().replace("\r\n", "\n"))
