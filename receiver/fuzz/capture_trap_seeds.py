#!/usr/bin/env python3
"""Captures the trap port's seeds from net-snmp's snmptrap: SNMPv1 traps of every generic
number, enterprise traps with every binding syntax, the agents' system-information and
event traps, and what else reaches a trap port (an SNMPv2c trap, an SNMPv3 trap, a request).
snmptrap sends to a UDP socket of this script on 127.0.0.1; the capture is the SNMP decoder's
seeds' (snmp/fuzz/capture_seeds.py).

Usage: capture_trap_seeds.py OUTPUT_FOLDER
"""
import os
import socket
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "snmp",
                                "fuzz"))
from capture_seeds import net_snmp_env, tool_datagrams, write_seeds  # noqa: E402

AGENT = "1.3.6.1.4.1.32473.1"
EVENT = AGENT + ".10.1."

# (file name, command); "{target}" is this script's socket.
TRAPS = [
    ("v1_cold_start", ["snmptrap", "-v1", "-c", "public", "{target}", "1.3.6.1.4.1.8072.3.2.10",
                       "192.0.2.1", "0", "0", "0"]),
    ("v1_warm_start", ["snmptrap", "-v1", "-c", "public", "{target}", "1.3.6.1.4.1.8072.3.2.10",
                       "192.0.2.1", "1", "0", "17"]),
    ("v1_link_down", ["snmptrap", "-v1", "-c", "public", "{target}", "1.3.6.1.6.3.1.1.5",
                      "192.0.2.2", "2", "0", "123456",
                      "1.3.6.1.2.1.2.2.1.1.3", "i", "3", "1.3.6.1.2.1.2.2.1.8.3", "i", "2"]),
    ("v1_link_up", ["snmptrap", "-v1", "-c", "public", "{target}", "1.3.6.1.6.3.1.1.5",
                    "192.0.2.2", "3", "0", "4294967295",
                    "1.3.6.1.2.1.2.2.1.1.3", "i", "3", "1.3.6.1.2.1.2.2.1.8.3", "i", "1"]),
    ("v1_auth_failure", ["snmptrap", "-v1", "-c", "pub'lic", "{target}", "1.3.6.1.6.3.1.1.5",
                         "192.0.2.3", "4", "0", "99"]),
    ("v1_egp_neighbor_loss", ["snmptrap", "-v1", "-c", "public", "{target}", "1.3.6.1.2.1.8",
                              "192.0.2.4", "5", "0", "1",
                              "1.3.6.1.2.1.8.5.1.2.192.0.2.9", "a", "192.0.2.9"]),
    ("v1_enterprise_syntaxes", ["snmptrap", "-v1", "-c", "public", "{target}", AGENT + ".5",
                                "10.1.2.3", "6", "2147483647", "",
                                AGENT + ".2.1.0", "s", "disk 'C' full",
                                AGENT + ".2.2.0", "a", "192.0.2.7",
                                AGENT + ".2.3.0", "t", "4294967295",
                                AGENT + ".2.4.0", "o", AGENT + ".9.2147483647",
                                AGENT + ".2.5.0", "u", "4294967295",
                                AGENT + ".2.6.0", "x", "00 01 FE FF",
                                AGENT + ".2.7.0", "c", "4294967295",
                                AGENT + ".2.8.0", "i", "-2147483648",
                                AGENT + ".2.9.0", "n", "",
                                AGENT + ".2.10.0", "s", "x" * 600]),
    ("v1_long_community", ["snmptrap", "-v1", "-c", "c" * 300, "{target}", "1.3.6.1.4.1.9",
                           "192.0.2.5", "6", "1", "5"]),
    ("v1_agent_system", ["snmptrap", "-v1", "-c", "public", "{target}", AGENT, "192.0.2.6",
                         "6", "1", "",
                         EVENT + "1", "i", "1700000000", EVENT + "2", "s", "2023-11-14 22:13:20",
                         EVENT + "3", "s", "FILESRV", EVENT + "4", "i", "2",
                         EVENT + "5", "s", "Debian GNU/Linux 12", EVENT + "6", "s", "192.0.2.6"]),
    ("v1_agent_event", ["snmptrap", "-v1", "-c", "public", "{target}", AGENT, "192.0.2.6",
                        "6", "2", "",
                        EVENT + "1", "i", "4711", EVENT + "2", "i", "1700000000",
                        EVENT + "3", "s", "2023-11-14 22:13:20", EVENT + "4", "s", "FILESRV",
                        EVENT + "5", "i", "3", EVENT + "6", "i", "1",
                        EVENT + "7", "s", "Service Control Manager", EVENT + "8", "i", "0",
                        EVENT + "9", "i", "7031", EVENT + "10", "s", "The service stopped.",
                        EVENT + "11", "s", "SYSTEM", EVENT + "12", "s", "NT AUTHORITY",
                        EVENT + "13", "s", "extended text"]),
    ("v2c_trap", ["snmptrap", "-v2c", "-c", "public", "{target}", "", "1.3.6.1.6.3.1.1.5.3",
                  "1.3.6.1.2.1.2.2.1.1.2", "i", "2"]),
    ("v3_trap", ["snmptrap", "-v3", "-e", "0x8000000001020304", "-u", "operator", "-l",
                 "noAuthNoPriv", "{target}", "", "1.3.6.1.6.3.1.1.5.1"]),
    ("v1_get_request", ["snmpget", "-v1", "-c", "public", "{target}", "1.3.6.1.2.1.1.1.0"]),
]


def main():
    with tempfile.TemporaryDirectory() as workdir:
        sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        sock.bind(("127.0.0.1", 0))
        write_seeds(sys.argv[1], tool_datagrams(TRAPS, sock, net_snmp_env(workdir)))


if __name__ == "__main__":
    main()
