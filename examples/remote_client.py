#!/usr/bin/env python3
"""A remote-control session with z5Analyzer: switch to the impedance mode, measure, read the
curve of channel 1 and save the measurements. Start the program first, e.g.
    ./z5 run --headless --remote local
"""
import socket
import sys
import time

HOST, PORT = "127.0.0.1", 49198


def request(line: str) -> str:
    """One command per connection; the reply line without its CR LF ('' for actions)."""
    with socket.create_connection((HOST, PORT), timeout=10) as s:
        s.sendall((line + "\n").encode("ascii"))
        reply = b""
        while chunk := s.recv(65536):
            reply += chunk
    return reply.decode("ascii").rstrip("\r\n")


def number(text: str) -> float:
    return float(text.replace(",", "."))  # a German system sends decimal commas


def main() -> int:
    print("version:", request("VER?"))
    request("Z")
    time.sleep(1.0)  # the program switches modes on its next status tick
    print("mode:", request("MODE?"))
    request("MEASURE")
    time.sleep(1.0)
    while request("BUSY?") != "BUSY;0;":
        time.sleep(0.5)
    fields = [f for f in request("MEAS;1").split(";") if f]
    points = [(number(x), number(y)) for x, y in zip(fields[0::2], fields[1::2])]
    print(f"{len(points)} points; |Z| at {points[0][0]:.0f} Hz: {points[0][1]:.1f} Ohm")
    request("FILESAVE;remote.mdt")
    return 0


if __name__ == "__main__":
    sys.exit(main())
