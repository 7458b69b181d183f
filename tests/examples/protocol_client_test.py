#!/usr/bin/env python3
"""The example client of examples/protocol-client, written from docs/protocol.md alone, against the real
hv-server on a free loopback port: it must connect, log in, create a room and read its own event back.

    protocol_client_test.py HV_SERVER_BINARY CLIENT_SCRIPT
"""
import os
import signal
import socket
import subprocess
import sys


def free_udp_port():
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    server_binary, client_script = sys.argv[1], sys.argv[2]
    if not os.path.exists("/usr/lib/x86_64-linux-gnu/libenet.so.7") and not any(
            os.path.exists(os.path.join(d, "libenet.so.7")) for d in ("/usr/lib", "/usr/local/lib", "/lib")):
        print("libenet.so.7 not found: protocol client test skipped")
        return 0
    port, chat_port = free_udp_port(), free_udp_port()
    server = subprocess.Popen([server_binary, "--bind", "127.0.0.1", "--port", str(port), "--chat-port",
                               str(chat_port), "--log-level", "warn"])
    try:
        # The server may still be binding when the first connect leaves; a later attempt then succeeds.
        for attempt in range(3):
            client = subprocess.run([sys.executable, client_script, "--host", "127.0.0.1", "--port", str(port),
                                     "--timeout", "10"], timeout=60)
            if client.returncode == 0:
                break
            if server.poll() is not None:
                print(f"hv-server exited with {server.returncode}")
                return 1
        else:
            print("the example client failed against hv-server")
            return 1
    finally:
        if server.poll() is None:
            server.send_signal(signal.SIGTERM)
            try:
                server.wait(timeout=20)
            except subprocess.TimeoutExpired:
                server.kill()
                server.wait()
    if server.returncode != 0:
        print(f"hv-server exited with {server.returncode} after SIGTERM")
        return 1
    print("the example client spoke the documented protocol with hv-server")
    return 0


if __name__ == "__main__":
    sys.exit(main())
