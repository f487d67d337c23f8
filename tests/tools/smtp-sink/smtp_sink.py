#!/usr/bin/env python3
"""A local SMTP catcher for trying the program's mails by hand.

It speaks SMTP with implicit TLS from the first byte, as the program's mail
transport does, on 127.0.0.1 with a self-signed certificate made at start
(its PEM file goes into the start configuration's "MailServerCaFile"),
accepts AUTH LOGIN and PLAIN with any account, keeps every mail as
<folder>/<n>.eml and logs one line per mail (receiver and subject).

  smtp_sink.py --port 2465 --folder /tmp/mails
"""
import argparse, base64, email, email.policy, os, socket, ssl, subprocess, sys, threading

def certificate(folder):
    cert, key = os.path.join(folder, "sink-cert.pem"), os.path.join(folder, "sink-key.pem")
    subprocess.run(["openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256",
                    "-nodes", "-days", "1", "-subj", "/CN=127.0.0.1", "-keyout", key, "-out", cert,
                    "-addext", "subjectAltName=IP:127.0.0.1", "-addext", "basicConstraints=critical,CA:TRUE"],
                   check=True, capture_output=True)
    return cert, key

def serve(conn, folder, counter, lock):
    f = conn.makefile("rwb")
    def say(line):
        f.write(line.encode() + b"\r\n"); f.flush()
    def hear():
        return f.readline().decode("utf-8", "replace").rstrip("\r\n")
    say("220 smtp-sink ready")
    receivers = []
    while True:
        line = hear()
        verb = line.split(" ")[0].upper()
        if not line and f.closed: return
        if verb in ("EHLO", "HELO"):
            say("250-smtp-sink"); say("250 AUTH LOGIN PLAIN")
        elif verb == "AUTH":
            parts = line.split(" ")
            if parts[1].upper() == "LOGIN":
                if len(parts) < 3:
                    say("334 VXNlcm5hbWU6"); hear()
                say("334 UGFzc3dvcmQ6"); hear()
            elif len(parts) < 3:
                say("334 "); hear()
            say("235 authenticated")
        elif verb == "MAIL":
            receivers = []; say("250 OK")
        elif verb == "RCPT":
            receivers.append(line.split(":", 1)[1].strip().strip("<>")); say("250 OK")
        elif verb == "DATA":
            say("354 go on")
            data = []
            while True:
                raw = f.readline()
                if raw in (b".\r\n", b".\n", b""): break
                data.append(raw[1:] if raw.startswith(b"..") else raw)
            body = b"".join(data)
            with lock:
                counter[0] += 1; n = counter[0]
            path = os.path.join(folder, "%d.eml" % n)
            with open(path, "wb") as out: out.write(body)
            subject = email.message_from_bytes(body, policy=email.policy.default)["subject"]
            print("mail %d to %s subject %s -> %s" % (n, ",".join(receivers), subject, path), flush=True)
            say("250 queued as %d" % n)
        elif verb == "QUIT":
            say("221 bye"); return
        elif verb in ("RSET", "NOOP"):
            say("250 OK")
        elif not line:
            return
        else:
            say("502 not here")

def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, default=2465)
    parser.add_argument("--folder", required=True)
    args = parser.parse_args()
    os.makedirs(args.folder, exist_ok=True)
    cert, key = certificate(args.folder)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    listener = socket.create_server(("127.0.0.1", args.port))
    print("listening on 127.0.0.1:%d, certificate %s" % (args.port, cert), flush=True)
    counter, lock = [0], threading.Lock()
    while True:
        conn, _ = listener.accept()
        def run(conn=conn):
            try:
                with context.wrap_socket(conn, server_side=True) as tls:
                    serve(tls, args.folder, counter, lock)
            except (OSError, ssl.SSLError, IndexError) as e:
                print("connection ended: %s" % e, flush=True)
        threading.Thread(target=run, daemon=True).start()

if __name__ == "__main__":
    sys.exit(main())
