// port-flood: how fast the serial port object moves data over a pseudo-terminal, each way,
// and what it costs in CPU.
//
//   port-flood [MiB]
//
// Peer to port: a peer thread writes the bytes into the master side as fast as it can; the
// port object announces them and an OnRxChar handler on the user-interface thread takes
// them with ReadText and checks them. Port to peer: the user-interface thread writes blocks
// of 4096 bytes with WriteText while a peer thread drains the master side. CPU time is the
// whole process's less the peer thread's own.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <thread>

#include "pty_pair.h"
#include "va_comm.h"

namespace {

double cpuSeconds(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

QByteArray pattern(qsizetype n) {
    QByteArray data(n, '\0');
    for (qsizetype i = 0; i < n; ++i)
        data[i] = char((i * 7 + (i >> 12)) & 0xFF);
    return data;
}

struct Figures {
    double wallSeconds = 0;
    double portCpuSeconds = 0;
    bool intact = false;
};

void report(const char *direction, int mib, const Figures &f) {
    std::printf("%-14s %4d MiB  %7.3f s  %8.1f MB/s  %.4f CPU s/MiB  %s\n", direction, mib, f.wallSeconds,
                double(mib) * 1048576.0 / 1e6 / f.wallSeconds, f.portCpuSeconds / mib,
                f.intact ? "complete, in order" : "DATA DAMAGED");
}

Figures peerToPort(TVaComm &port, testsupport::PtyPair &pty, const QByteArray &data) {
    qsizetype received = 0;
    bool intact = true;
    QObject receiver;
    QObject::connect(&port, &TVaComm::OnRxChar, &receiver, [&](TVaComm *sender, int) {
        const QByteArray batch = sender->ReadText();
        intact = intact && received + batch.size() <= data.size() &&
                 std::memcmp(batch.constData(), data.constData() + received, size_t(batch.size())) == 0;
        received += batch.size();
        if (received >= data.size())
            QCoreApplication::exit(0);
    });
    double peerCpu = 0;
    const double cpuBefore = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    QElapsedTimer wall;
    wall.start();
    std::thread peer([&] {
        pty.write(data);
        peerCpu = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    });
    QCoreApplication::exec();
    const double seconds = double(wall.nsecsElapsed()) / 1e9;
    peer.join();
    return {seconds, cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - cpuBefore - peerCpu, intact && received == data.size()};
}

Figures portToPeer(TVaComm &port, testsupport::PtyPair &pty, const QByteArray &data) {
    QByteArray atPeer;
    double peerCpu = 0;
    const double cpuBefore = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    QElapsedTimer wall;
    wall.start();
    std::thread peer([&] {
        atPeer = pty.read(int(data.size()), 10000);
        peerCpu = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    });
    constexpr qsizetype kBlock = 4096;
    for (qsizetype at = 0; at < data.size(); at += kBlock)
        port.WriteText(data.mid(at, kBlock));
    peer.join();
    const double seconds = double(wall.nsecsElapsed()) / 1e9;
    return {seconds, cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - cpuBefore - peerCpu, atPeer == data};
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const int mib = argc > 1 ? std::atoi(argv[1]) : 64;
    if (mib <= 0) {
        std::printf("usage: port-flood [MiB]\n");
        return 1;
    }
    testsupport::PtyPair pty;
    TVaComm port;
    port.SetPortName(pty.devicePath());
    port.SetUserBaudrate(5000000);
    port.Open();
    const QByteArray data = pattern(qsizetype(mib) << 20);
    const Figures in = peerToPort(port, pty, data);
    const Figures out = portToPeer(port, pty, data);
    report("peer -> port", mib, in);
    report("port -> peer", mib, out);
    port.Close();
    return in.intact && out.intact ? 0 : 1;
}
