#!/usr/bin/env python3
"""A DNS server for the tests of the mail settings finder: answers SRV, MX and A questions from
a JSON list of records, on UDP port 53 of a loopback address (Qt 6.4 asks a chosen server on
port 53 only). With --silent it reads every question and answers none. It ends when its stdin
closes, so it never outlives the test that started it.

usage: dns_server.py ADDRESS ZONE.json [--silent]
ZONE.json: [{"name": "_imaps._tcp.example.test", "type": "SRV", "priority": 0, "weight": 1,
             "port": 993, "target": "imap.example.test"},
            {"name": "example.test", "type": "MX", "preference": 10, "exchange": "mx.example.test"},
            {"name": "imap.example.test", "type": "A", "address": "127.0.0.1"}]
"""
import json
import os
import socket
import sys
import threading

from dnslib import A, MX, QTYPE, RCODE, RR, SRV, DNSRecord


def main():
    address, zone_file = sys.argv[1], sys.argv[2]
    silent = "--silent" in sys.argv[3:]
    with open(zone_file, encoding="utf-8") as f:
        zone = json.load(f)
    sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    try:
        sock.bind((address, 53))
    except OSError as e:
        print(f"cannot listen: {e}", flush=True)
        return 1
    print("ready", flush=True)
    threading.Thread(target=lambda: (sys.stdin.read(), os._exit(0)), daemon=True).start()
    names = {r["name"].lower() for r in zone}
    while True:
        data, peer = sock.recvfrom(4096)
        if silent:
            continue
        try:
            request = DNSRecord.parse(data)
        except Exception:  # a broken question gets no answer
            continue
        name = str(request.q.qname).rstrip(".").lower()
        kind = QTYPE[request.q.qtype]
        reply = request.reply()
        if name not in names:
            reply.header.rcode = RCODE.NXDOMAIN
        for r in zone:
            if r["name"].lower() != name or r["type"] != kind:
                continue
            if kind == "SRV":
                rdata = SRV(r["priority"], r["weight"], r["port"], r["target"])
            elif kind == "MX":
                rdata = MX(r["exchange"], r["preference"])
            elif kind == "A":
                rdata = A(r["address"])
            else:
                continue
            reply.add_answer(RR(request.q.qname, request.q.qtype, rdata=rdata, ttl=60))
        sock.sendto(reply.pack(), peer)


if __name__ == "__main__":
    sys.exit(main())
