"""Calls lanvira-syncd from its service description with a standard SOAP client (zeep).

Usage: zeepcall.py WSDL_URL BRANCH SECRET OPERATION [ARG...]
Prints one JSON object: {"result": ...} or {"error": ..., "status": HTTP status or null}.
"""
import json
import sys

import requests
import zeep
from zeep.transports import Transport


def main():
    wsdl, branch, secret, operation, *args = sys.argv[1:]
    session = requests.Session()
    session.auth = (branch.encode("utf-8"), secret.encode("utf-8"))
    # The description itself is public; the calls carry the branch's credentials.
    client = zeep.Client(wsdl, transport=Transport(session=session))
    try:
        result = getattr(client.service, operation)(*args)
        print(json.dumps({"result": result}, ensure_ascii=False))
    except zeep.exceptions.Fault as fault:
        print(json.dumps({"error": fault.message, "status": 500}, ensure_ascii=False))
    except zeep.exceptions.TransportError as error:
        print(json.dumps({"error": str(error), "status": error.status_code}, ensure_ascii=False))


if __name__ == "__main__":
    main()
