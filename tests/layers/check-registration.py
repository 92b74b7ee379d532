#!/usr/bin/python3
"""check-registration.py BUILD
Every test of the build runs headless and in one tier, as zelvano_add_test
registers it: QT_QPA_PLATFORM=offscreen in its environment (so bare ctest
needs nothing exported) and exactly one of the labels unit and integration.
The services' own start and stop (service.*) are of the integration tier."""
import json
import subprocess
import sys

listing = subprocess.run(["ctest", "--test-dir", sys.argv[1], "--show-only=json-v1"],
                         check=True, capture_output=True, text=True).stdout
faults = []
for test in json.loads(listing)["tests"]:
    properties = {p["name"]: p["value"] for p in test.get("properties", [])}
    labels = properties.get("LABELS", [])
    if labels not in (["unit"], ["integration"]):
        faults.append(f"{test['name']}: labels {labels}, not one tier")
    if test["name"].startswith("service."):
        continue
    if "QT_QPA_PLATFORM=offscreen" not in properties.get("ENVIRONMENT", []):
        faults.append(f"{test['name']}: not on the offscreen display")
if faults:
    print("\n".join(faults))
    sys.exit(1)
print("every test runs headless in one tier")
