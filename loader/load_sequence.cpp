#include "load_sequence.h"

#include <QFile>
#include <QScopedValueRollback>
#include <stdexcept>

#include "xmodem_component.h"

namespace loader {

LoadSequence::LoadSequence(LoaderHost &host, TVaXModem &engine, TVaComm *restingPort, Client client)
    : host_(host), engine_(engine), restingPort_(restingPort), client_(std::move(client)) {
    endConnection_ = QObject::connect(&engine_, &TVaXModem::OnTransferEnd, &engine_,
                                      [this](QObject *, int exitCode) { transferEnded(exitCode); });
}

LoadSequence::~LoadSequence() { QObject::disconnect(endConnection_); }

bool LoadSequence::running() const { return starting_ || engine_.TransferRunning(); }

void LoadSequence::start(const HexConversion &conversion) {
    // A second load would rewrite the image under the transfer and write into its stream.
    if (running())
        throw std::runtime_error(kTransferInProgress);
    // Still running while `ended` is told of an early end: a message it shows runs a loop of
    // its own, in which a second load must be refused too.
    const QScopedValueRollback<bool> starting(starting_, true);
    const ConversionOutcome image = convertHexFile(conversion, client_.converterOutput);
    if (image.kind != ConversionOutcome::Kind::Image)
        return client_.ended({LoadEnd::Kind::NoImage, image});
    TVaComm *port = client_.portForLoad();
    if (!port)
        return client_.ended({LoadEnd::Kind::NoPort});
    QFile imageFile(image.text);
    if (!imageFile.open(QIODevice::ReadOnly))
        throw std::runtime_error(imageFile.errorString().toStdString());
    const qint64 imageSize = imageFile.size();
    imageFile.close();

    switch (runBootHandshake(host_, imageSize)) {
    case HandshakeEnd::BootLoaderReady:
        break;
    case HandshakeEnd::TimedOut:
        return client_.ended({LoadEnd::Kind::TimedOut});
    case HandshakeEnd::Unreachable:
        return client_.ended({LoadEnd::Kind::Unreachable});
    }
    engine_.SetFileName(image.text);
    engine_.SetMode(TVaTransferMode::tmUpload);
    engine_.SetComm(port);
    engine_.StartTransfer();
}

void LoadSequence::cancel() {
    engine_.AbortTransfer();
    engine_.SetComm(restingPort_);
}

void LoadSequence::transferEnded(int exitCode) {
    engine_.SetComm(restingPort_);
    client_.ended({LoadEnd::Kind::Transferred, {}, exitCode});
}

} // namespace loader
