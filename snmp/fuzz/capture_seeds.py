#!/usr/bin/env python3
"""Captures the seed corpus of the message decoder's fuzz target from net-snmp's own tools.

Requests and traps: snmpget, snmpgetnext, snmpbulkget, snmpset, snmptrap and snmpinform send
to a UDP socket of this script on loopback, which keeps the first datagram of each. Responses:
each captured request is sent to net-snmp's snmpd, started here on a loopback port, and its
answer is kept. Everything stays on 127.0.0.1; every wait is bounded.

Usage: capture_seeds.py OUTPUT_FOLDER
"""
import os
import socket
import subprocess
import sys
import tempfile
import time

# (file name, command) of the datagrams the tools send. "{target}" is this script's socket.
TOOL_DATAGRAMS = [
    ("get_v1", ["snmpget", "-v1", "-c", "public", "{target}", "1.3.6.1.2.1.1.1.0",
                "1.3.6.1.2.1.1.3.0"]),
    ("get_v2c", ["snmpget", "-v2c", "-c", "public", "{target}", "1.3.6.1.2.1.1.5.0",
                 "1.3.6.1.2.1.1.99.0"]),
    ("getnext_v1", ["snmpgetnext", "-v1", "-c", "public", "{target}", "1.3.6.1.2.1.2.2.1"]),
    ("getbulk_v2c", ["snmpbulkget", "-v2c", "-c", "public", "-Cn1", "-Cr8", "{target}",
                     "1.3.6.1.2.1.1.3", "1.3.6.1.2.1.2.2.1.2", "1.3.6.1.2.1.31.1.1.1.6"]),
    ("set_v1", ["snmpset", "-v1", "-c", "private", "{target}", "1.3.6.1.2.1.1.6.0", "s",
                "machine room"]),
    ("set_v2c", ["snmpset", "-v2c", "-c", "private", "{target}", "1.3.6.1.2.1.1.4.0", "x",
                 "00 1A FF 7F", "1.3.6.1.2.1.1.7.0", "i", "-72"]),
    ("trap_v1_generic", ["snmptrap", "-v1", "-c", "public", "{target}",
                         "1.3.6.1.6.3.1.1.5", "127.0.0.1", "2", "0", "123456",
                         "1.3.6.1.2.1.2.2.1.1.3", "i", "3",
                         "1.3.6.1.2.1.2.2.1.8.3", "i", "2"]),
    ("trap_v1_enterprise", ["snmptrap", "-v1", "-c", "public", "{target}",
                            "1.3.6.1.4.1.32473.1", "10.1.2.3", "6", "17", "",
                            "1.3.6.1.4.1.32473.1.2.1.0", "s", "disk full",
                            "1.3.6.1.4.1.32473.1.2.2.0", "a", "192.0.2.7",
                            "1.3.6.1.4.1.32473.1.2.3.0", "t", "4294967295",
                            "1.3.6.1.4.1.32473.1.2.4.0", "o", "1.3.6.1.4.1.32473.1.9.2147483647",
                            "1.3.6.1.4.1.32473.1.2.5.0", "u", "4294967295",
                            "1.3.6.1.4.1.32473.1.2.6.0", "x", "00 01 FE FF"]),
    ("trap_v2c", ["snmptrap", "-v2c", "-c", "public", "{target}", "", "1.3.6.1.6.3.1.1.5.3",
                  "1.3.6.1.2.1.2.2.1.1.2", "i", "2", "1.3.6.1.2.1.2.2.1.7.2", "i", "1",
                  "1.3.6.1.2.1.2.2.1.8.2", "i", "2"]),
    ("trap_v2c_counter64", ["snmptrap", "-v2c", "-c", "public", "{target}", "99",
                            "1.3.6.1.4.1.32473.1.0.5",
                            "1.3.6.1.4.1.32473.1.3.1.0", "U", "18446744073709551615",
                            "1.3.6.1.4.1.32473.1.3.2.0", "b", "0 3 9",
                            "1.3.6.1.4.1.32473.1.3.3.0", "s", ""]),
    ("inform_v2c", ["snmpinform", "-v2c", "-c", "public", "{target}", "", "1.3.6.1.6.3.1.1.5.1",
                    "1.3.6.1.2.1.1.3.0", "t", "0"]),
]

# Requests whose answers are kept: the name of a captured request above.
ANSWERED = ["get_v1", "get_v2c", "getnext_v1", "getbulk_v2c", "set_v1", "set_v2c"]

# Only the system group is writable, and only sysLocation: the other set fails.
SNMPD_CONF = """rocommunity public 127.0.0.1
rwcommunity private 127.0.0.1 .1.3.6.1.2.1.1.6
sysLocation lab
sysContact operator
"""

NET_SNMP_ENV = {"MIBS": "", "MIBDIRS": "/nonexistent", "PATH": "/usr/bin:/bin:/usr/sbin:/sbin"}


def capture(command, sock, env):
    """Runs the tool against the socket and returns its first datagram."""
    port = sock.getsockname()[1]
    args = [a.replace("{target}", "127.0.0.1:%d" % port) for a in command]
    args[1:1] = ["-r", "0", "-t", "1"]
    tool = subprocess.Popen(args, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        sock.settimeout(5)
        data, _ = sock.recvfrom(65535)
        return data
    finally:
        tool.kill()
        tool.wait()


def net_snmp_env(workdir):
    """The environment of net-snmp's tools: no MIB, state and configuration in workdir."""
    return dict(NET_SNMP_ENV, SNMP_PERSISTENT_DIR=workdir, SNMPCONFPATH=workdir)


def tool_datagrams(commands, sock, env):
    """The first datagram of each (name, command), by name."""
    return {name: capture(command, sock, env) for name, command in commands}


def write_seeds(out, datagrams):
    """Writes each datagram to a file of its name in out."""
    os.makedirs(out, exist_ok=True)
    for name, data in datagrams.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)
        print("%-28s %4d bytes" % (name, len(data)))


def start_snmpd(workdir, env):
    sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    sock.bind(("127.0.0.1", 0))
    port = sock.getsockname()[1]
    sock.close()
    conf = os.path.join(workdir, "snmpd.conf")
    with open(conf, "w") as f:
        f.write(SNMPD_CONF)
    log = open(os.path.join(workdir, "snmpd.log"), "w")
    agent = subprocess.Popen(["/usr/sbin/snmpd", "-f", "-Lo", "-C", "-c", conf, "-m", "",
                              "-M", "/nonexistent", "udp:127.0.0.1:%d" % port],
                             env=env, stdout=log, stderr=subprocess.STDOUT)
    return agent, port


def ask(sock, port, request):
    """Sends the request to snmpd until it answers, ten tries of one second at most."""
    sock.settimeout(1)
    for _ in range(10):
        sock.sendto(request, ("127.0.0.1", port))
        try:
            data, _ = sock.recvfrom(65535)
            return data
        except socket.timeout:
            continue
    raise RuntimeError("snmpd did not answer")


def main():
    with tempfile.TemporaryDirectory() as workdir:
        env = net_snmp_env(workdir)
        sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        sock.bind(("127.0.0.1", 0))
        requests = tool_datagrams(TOOL_DATAGRAMS, sock, env)
        agent, port = start_snmpd(workdir, env)
        try:
            time.sleep(0.5)
            answers = {name + "_response": ask(sock, port, requests[name]) for name in ANSWERED}
        finally:
            agent.terminate()
            agent.wait(timeout=10)
        write_seeds(sys.argv[1], {**requests, **answers})


if __name__ == "__main__":
    main()
