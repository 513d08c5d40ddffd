/*
 * Keeps the terminal's bytes and the characters in the text area in step. apply() makes each edit
 * on both, in the order clear, front cut, back cut, append, caret, and text() hands out the bytes.
 * A change to the document from elsewhere sets changedLocally_, and the next call of either
 * rebuilds the bytes from the shown text first; applying_ keeps apply()'s own edits from counting
 * as such. An edit's counts are in bytes, which shownLength turns into characters.
 */
#include "terminal_document.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>

namespace {
constexpr char16_t kPictureBase = 0x2400; // U+2400..U+241F show C0 controls, U+2421 DEL
constexpr char16_t kDeletePicture = 0x2421;

bool isCrLf(QByteArrayView bytes, qsizetype at) {
    return at + 1 < bytes.size() && bytes[at] == '\r' && bytes[at + 1] == '\n';
}

// Shown characters of a byte stretch: one per byte, but none for the LF of a CR LF pair.
qsizetype shownLength(QByteArrayView bytes) {
    // "a\\r\\nb" is four bytes with one pair, so three characters.
    qsizetype pairs = 0;
    for (qsizetype i = 0; i + 1 < bytes.size(); ++i)
        pairs += isCrLf(bytes, i);
    return bytes.size() - pairs;
}

// Removes `count` shown characters at the start (or end) of the text area.
void removeShown(QPlainTextEdit &view, qsizetype count, bool atStart) {
    if (count <= 0)
        return;
    QTextCursor cursor(view.document());
    if (atStart) {
        cursor.setPosition(0);
        cursor.setPosition(int(count), QTextCursor::KeepAnchor);
    } else {
        cursor.movePosition(QTextCursor::End);
        cursor.setPosition(cursor.position() - int(count), QTextCursor::KeepAnchor);
    }
    cursor.removeSelectedText();
}
} // namespace

TerminalDocument::TerminalDocument(QPlainTextEdit &view) : view_(view) {
    changedLocally_ = true; // whatever the text area holds now is the terminal text
    QObject::connect(view_.document(), &QTextDocument::contentsChanged, &view_, [this] {
        if (!applying_)
            changedLocally_ = true;
    });
}

QString TerminalDocument::render(QByteArrayView bytes, bool afterCr) {
    QString shown;
    shown.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c == '\n') {
            // The first byte has no neighbour here, so the caller tells whether a CR came before:
            // "ab\\r" followed by "\\ncd" shows one break, not two.
            const bool pairedWithCr = i > 0 ? bytes[i - 1] == '\r' : afterCr;
            if (!pairedWithCr)
                shown += QChar(u'\n');
        } else if (c == '\r') {
            shown += QChar(u'\n');
        } else if (c == '\t' || (c >= 0x20 && c < 0x7F) || c >= 0x80) {
            shown += QChar(char16_t(c));
        } else {
            // BEL, 0x07, shows as U+2407 and ESC, 0x1B, as U+241B; readBack subtracts the same
            // base.
            shown += QChar(c == 0x7F ? kDeletePicture : char16_t(kPictureBase + c));
        }
    }
    return shown;
}

void TerminalDocument::readBack() {
    const QString shown = view_.toPlainText();
    bytes_.clear();
    // Each break grows into two bytes, and there is one break fewer than there are blocks, so this
    // is room enough.
    bytes_.reserve(shown.size() + view_.blockCount());
    for (QChar ch : shown) {
        const char16_t u = ch.unicode();
        // The way back loses detail: a lone CR or LF also returns as CR LF, and a character above
        // 0xFF that is no control picture becomes "?".
        if (u == u'\n')
            bytes_.append("\r\n");
        else if (u >= kPictureBase && u < kPictureBase + 0x20)
            bytes_.append(char(u - kPictureBase));
        else if (u == kDeletePicture)
            bytes_.append(char(0x7F));
        else
            bytes_.append(u < 0x100 ? char(u) : '?');
    }
    changedLocally_ = false;
}

const QByteArray &TerminalDocument::text() {
    if (changedLocally_)
        readBack();
    return bytes_;
}

void TerminalDocument::apply(const display::TerminalEdit &edit) {
    // Has to come first, since the counts below are measured against bytes_.
    if (changedLocally_)
        readBack();
    applying_ = true;
    if (edit.clear) {
        view_.clear();
        bytes_.clear();
    }
    if (edit.removeFront > 0) {
        const qsizetype n = std::min(edit.removeFront, bytes_.size());
        // A view into bytes_, so the bytes may be removed only after its last use.
        const QByteArrayView cut(bytes_.constData(), n);
        removeShown(view_, shownLength(cut), true);
        // A CR LF pair split by the cut: its break went with the CR, so the LF now needs one.
        if (n > 0 && n < bytes_.size() && isCrLf(bytes_, n - 1)) {
            // A new cursor stands at the start. Cutting 2 bytes from "a\\r\\nb" leaves "b" on
            // show, and the inserted break matches the bytes "\\nb".
            QTextCursor cursor(view_.document());
            cursor.insertText(QStringLiteral("\n"));
        }
        bytes_.remove(0, n);
    }
    if (edit.removeBack > 0) {
        const qsizetype n = std::min(edit.removeBack, bytes_.size());
        const qsizetype kept = bytes_.size() - n;
        // Taken as a difference because the tail's own length can mislead: cutting 1 byte from
        // "a\\r\\n" removes no character, as the break belongs to the CR that stays, yet "\\n"
        // alone would count as one.
        removeShown(view_, shownLength(bytes_) - shownLength(QByteArrayView(bytes_.constData(), kept)), false);
        bytes_.truncate(kept);
    }
    if (!edit.append.isEmpty()) {
        QTextCursor cursor(view_.document());
        cursor.movePosition(QTextCursor::End);
        // Must look at the last byte before the new ones are appended.
        cursor.insertText(render(edit.append, bytes_.endsWith('\r')));
        bytes_.append(edit.append);
    }
    if (edit.caretToEnd) {
        view_.moveCursor(QTextCursor::End);
        view_.ensureCursorVisible();
    }
    applying_ = false;
}
