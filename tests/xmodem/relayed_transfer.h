#pragma once
// One transfer through a relay that damages what it carries, between our two ends, our end
// and lrzsz's, or lrzsz at both ends: the file, the ends, the relay and the clock. XModem
// (lrzsz's sx and rx) or a YMODEM batch of the one file (sb and rb).

#include <QString>

#include <functional>
#include <memory>

#include "noisy_relay.h"

namespace xmtest {

enum class Pairing { Ours, OursToRx, SxToOurs, Lrzsz };
enum class Mode { Checksum, OneK, Streaming, Batch, BatchStreaming };

// Our Timeout, and lrzsz's in tenths of a second: a sender's the same, a receiver's half of
// it, as our receiver asks again after half the Timeout.
inline constexpr int kRelayedTimeoutMs = 2000;
// Blocks of the mode in the file sent.
inline constexpr int kRelayedBlocks = 8;

int blockSize(Mode mode);
int frameSize(Mode mode);
// What goes before the data blocks: a batch's block 0 (128 bytes for this file's name).
int leadSize(Mode mode);

struct Outcome {
    bool ended = false;     // both ends ended in time
    bool delivered = false; // the receiver succeeded with the exact bytes
    int senderCode = 1;     // ours, or lrzsz's exit as 0 (success) and -1
    int receiverCode = 1;
    qint64 ms = 0; // from the start of the ends to the end of both
};

// The relay between the sender's side (its way 0) and the receiver's.
using RelayMaker = std::function<std::unique_ptr<NoisyRelay>(int senderSide, int receiverSide)>;

// lrzsz does not stream: in mode Streaming, an lrzsz end runs its 1K mode; rb does not ask
// for a stream, so in BatchStreaming rb asks as in Batch (sb streams when asked).
Outcome runRelayed(Pairing pairing, Mode mode, const RelayMaker &relay, int dataSeed);

} // namespace xmtest
