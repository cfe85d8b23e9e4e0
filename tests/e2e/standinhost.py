#!/usr/bin/python3
# SPDX-FileCopyrightText: 2026 The Quillmarte developers
# SPDX-License-Identifier: GPL-3.0-or-later
# A stand-in native-messaging host for the end-to-end browser test, until the
# program's own proxy takes its place. It speaks just enough of the browser
# extension's protocol to be associated and to hand out one login:
#
#   change-public-keys   in the clear: the client's public key and a nonce in,
#                        our public key and the nonce plus one out.
#   everything else      a NaCl box (Curve25519/XSalsa20/Poly1305) of a JSON
#                        object under the client's key and ours, base64, with
#                        a 24-byte nonce. The answer is boxed under the
#                        request's nonce plus one (little-endian increment),
#                        and carries that nonce both outside and inside, with
#                        success "true" inside.
#   get-databasehash     a fixed hash naming "the vault"; the client keys its
#                        associations by it.
#   associate            accepted at once (no user to ask): answers an id and
#                        remembers the client's identity key under it.
#   test-associate       success only for the id and key associate gave out.
#   get-logins           the one login, for an associated id/key, whatever the
#                        url; an empty list when the keys are unknown.
#   anything else        an error object without a nonce, which the client
#                        matches by action.
#
# Framing on stdin/stdout: a 4-byte native-endian length, then UTF-8 JSON.
# The login comes from a JSON file given with --login (user, password, title,
# and optionally "associations": {id: identity key} known from the start);
# --log names a file for a line per request (actions only, never a secret).
# The browser adds arguments of its own (the manifest's path, the extension's
# id): they are ignored.

import argparse
import base64
import hashlib
import json
import struct
import sys

import nacl.exceptions
import nacl.public
import nacl.utils

# The extension turns features on by the host's version: 2.3.4 and later are
# sent the identity key in test-associate, 2.6.1 and later are asked for
# one-time codes.
VERSION = "2.7.9"
MAX_FRAME = 1024 * 1024


def b64(data):
    return base64.b64encode(data).decode("ascii")


def unb64(text):
    return base64.b64decode(text.encode("ascii"), validate=True)


def incremented(nonce_b64):
    value = bytearray(unb64(nonce_b64))
    carry = 1
    for i in range(len(value)):
        carry += value[i]
        value[i] = carry & 0xFF
        carry >>= 8
    return b64(bytes(value))


def read_frame(stream):
    head = stream.read(4)
    if len(head) < 4:
        return None
    (size,) = struct.unpack("=I", head)
    if size > MAX_FRAME:
        return None
    body = stream.read(size)
    if len(body) < size:
        return None
    return json.loads(body.decode("utf-8"))


def write_frame(stream, obj):
    body = json.dumps(obj).encode("utf-8")
    stream.write(struct.pack("=I", len(body)))
    stream.write(body)
    stream.flush()


class Host:
    def __init__(self, login, log):
        self.login = login
        self.log = log
        self.secret = nacl.public.PrivateKey.generate()
        self.client_key = None
        self.database_hash = hashlib.sha256(b"stand-in vault").hexdigest()
        # id -> client identity key (base64); the login file may bring some,
        # as a store of earlier associations would.
        self.associations = dict(login.get("associations", {}))

    def note(self, text):
        if self.log:
            self.log.write(text + "\n")
            self.log.flush()

    def error(self, action, code, text):
        return {"action": action, "errorCode": str(code), "error": text}

    def handle(self, request):
        action = request.get("action", "")
        self.note("request " + action)
        if action == "change-public-keys":
            try:
                self.client_key = nacl.public.PublicKey(unb64(request["publicKey"]))
                nonce = incremented(request["nonce"])
            except (KeyError, ValueError, nacl.exceptions.CryptoError):
                return self.error(action, 9, "Key exchange was not successful.")
            return {
                "action": action,
                "version": VERSION,
                "publicKey": b64(bytes(self.secret.public_key)),
                "nonce": nonce,
                "success": "true",
            }
        if self.client_key is None:
            return self.error(action, 3, "Client public key not received.")
        try:
            box = nacl.public.Box(self.secret, self.client_key)
            nonce = request["nonce"]
            inner = json.loads(box.decrypt(unb64(request["message"]), unb64(nonce)).decode("utf-8"))
        except (KeyError, ValueError, nacl.exceptions.CryptoError):
            return self.error(action, 4, "Cannot decrypt message.")
        answer = self.answer(action, inner)
        if answer is None:
            return self.error(action, 12, "Action is not known.")
        if "errorCode" in answer:
            return answer
        reply_nonce = incremented(nonce)
        answer.update({"version": VERSION, "nonce": reply_nonce, "success": "true"})
        sealed = box.encrypt(json.dumps(answer).encode("utf-8"), unb64(reply_nonce))
        return {"action": action, "message": b64(sealed.ciphertext), "nonce": reply_nonce}

    def known(self, ident, key):
        return ident is not None and self.associations.get(ident) == key

    def answer(self, action, inner):
        if action == "get-databasehash":
            return {"hash": self.database_hash}
        if action == "associate":
            ident = "stand-in %d" % (len(self.associations) + 1)
            self.associations[ident] = inner.get("idKey") or inner.get("key")
            self.note("associated " + ident)
            return {"hash": self.database_hash, "id": ident}
        if action == "test-associate":
            if not self.known(inner.get("id"), inner.get("key")):
                return self.error(action, 8, "Association failed.")
            return {"hash": self.database_hash, "id": inner["id"]}
        if action == "get-logins":
            keys = inner.get("keys") or []
            if not any(self.known(k.get("id"), k.get("key")) for k in keys):
                return self.error(action, 8, "Association failed.")
            entry = {
                "name": self.login.get("title", "Login"),
                "login": self.login["user"],
                "password": self.login["password"],
                "uuid": "0123456789abcdef0123456789abcdef",
                "group": "Stand-in",
                "stringFields": [],
            }
            self.note("logins 1 for a url of %d characters" % len(inner.get("url", "")))
            return {"hash": self.database_hash, "id": inner.get("id", ""), "count": 1, "entries": [entry]}
        return None


def main():
    parser = argparse.ArgumentParser(description="Stand-in native-messaging host for the browser test.")
    parser.add_argument("--login", required=True, help="JSON file with user, password and title")
    parser.add_argument("--log", help="file for a line per request (no secrets)")
    args, _ = parser.parse_known_args()
    with open(args.login, encoding="utf-8") as f:
        login = json.load(f)
    log = open(args.log, "a", encoding="utf-8") if args.log else None
    host = Host(login, log)
    host.note("started")
    stdin = sys.stdin.buffer
    stdout = sys.stdout.buffer
    while True:
        try:
            request = read_frame(stdin)
        except (ValueError, UnicodeDecodeError):
            request = None
        if request is None:
            break
        write_frame(stdout, host.handle(request))
    host.note("stopped")


if __name__ == "__main__":
    main()
