"""Markdown rows of BM_ReceivePathFreedUdp's JSON output (bench/receive_table.sh)."""
import json
import sys

COLUMNS = ["code", "machine (load)", "sender", "rate/s",
           "Ondrel loss %", "recvmmsg loss %",
           "Ondrel us/dgram", "recvmmsg us/dgram", "recvfrom us/dgram", "ratio to recvmmsg",
           "Ondrel sys/dgram", "recvmmsg sys/dgram", "recvfrom sys/dgram",
           "latency p50/p99 us, Ondrel", "latency p50/p99 us, recvmmsg"]


def number(value, digits):
    return "n/a" if value is None or value < 0 else f"{value:.{digits}f}"


def main():
    if sys.argv[1] == "--header":
        print("| " + " | ".join(COLUMNS) + " |")
        print("|" + "---|" * len(COLUMNS))
        return
    path, code, machine = sys.argv[1:4]
    with open(path) as f:
        report = json.load(f)
    for case in report.get("benchmarks", []):
        if case.get("error_occurred"):
            print(f"| {code} | {machine} | {case['name']} | error: {case.get('error_message', '')} |")
            continue
        rate = case["name"].split("rate:")[-1].split("/")[0]
        def latency(prefix):
            p50, p99 = case.get(prefix + "lat_p50_us", -1), case.get(prefix + "lat_p99_us", -1)
            return "lost" if p50 < 0 else f"{p50:.0f} / {p99:.0f}"
        cells = [code, f"{machine} ({case.get('load', -1):.1f})", case.get("label", ""), rate,
                 number(case["loss_pct"], 2), number(case["recvmmsg_loss_pct"], 2),
                 number(case["cpu_us"], 2), number(case["recvmmsg_cpu_us"], 2),
                 number(case["recvfrom_cpu_us"], 2), number(case["cpu_ratio"], 2),
                 number(case["sys_per_dgram"], 2), number(case["recvmmsg_sys_per_dgram"], 2),
                 number(case["recvfrom_sys_per_dgram"], 2), latency(""), latency("recvmmsg_")]
        print("| " + " | ".join(cells) + " |")


main()
