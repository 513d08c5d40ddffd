// One transfer of bench/xmodem-noisy.sh through a relay that drops, corrupts or doubles
// bytes at a rate: prints "delivered" or "failed", the milliseconds, and the sender's and the
// receiver's exit codes (lrzsz's as 0 or -1).
//   xmodem-noisy-run ours|to-rx|from-sx|lrzsz checksum|1k|g drop|corrupt|double RATE SEED

#include <QCoreApplication>

#include <cstdio>

#include "relayed_transfer.h"

using namespace xmtest;

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QStringList pairings{"ours", "to-rx", "from-sx", "lrzsz"}, modes{"checksum", "1k", "g"},
        faults{"drop", "corrupt", "double"};
    if (args.size() != 6 || !pairings.contains(args[1]) || !modes.contains(args[2]) || !faults.contains(args[3])) {
        std::fputs("usage: xmodem-noisy-run ours|to-rx|from-sx|lrzsz checksum|1k|g drop|corrupt|double RATE SEED\n",
                   stderr);
        return 2;
    }
    const auto pairing = Pairing(pairings.indexOf(args[1]));
    const auto mode = Mode(modes.indexOf(args[2]));
    const auto fault = Fault(faults.indexOf(args[3]));
    const double rate = args[4].toDouble();
    const auto seed = args[5].toUInt();
    const Outcome outcome = runRelayed(
        pairing, mode,
        [&](int senderSide, int receiverSide) {
            return std::make_unique<NoisyRelay>(senderSide, receiverSide, fault, rate, seed);
        },
        int(seed % 1000));
    std::printf("%s %lld %d %d\n", outcome.delivered ? "delivered" : "failed", static_cast<long long>(outcome.ms),
                outcome.senderCode, outcome.receiverCode);
    return 0;
}
