#pragma once
// The terminal text area: a plain text editor that hands every key press that produces a
// character to its owner first. The owner sends it to the board and consumes it, or leaves
// it to the editor (the port is closed), which then inserts it like any editor. In the ANSI
// mode every key goes to the owner first, as a terminal's keys do. In both modes Shift+Insert
// and Ctrl+Shift+V paste, Ctrl+Shift+C copies, and a paste goes to the owner first.

#include <QPlainTextEdit>
#include <functional>

class TerminalView : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit TerminalView(QWidget *parent = nullptr);

    // A font as stored: its family where the system has it, else the system's fixed-width
    // face at the same size. The family asked for stays the font's own (`font().family()`),
    // so it is what goes back to the settings file.
    void setStoredFont(QFont font);
    // The font the text area shows in, fallback included.
    QFont fontInUse() const;

    // Called with the key's character (by reference); setting it to 0 consumes the key.
    std::function<void(char &key)> onKeyPress;
    // Called before the user changes the text area or moves its caret, so that text still
    // waiting to be painted lands first (and its caret move does not undo the user's).
    std::function<void()> beforeLocalEdit;
    // While set (the ANSI mode), every key press but the clipboard's; true consumes it.
    std::function<bool(QKeyEvent *event)> onTerminalKey;
    // Text to send as typed: the clipboard's on Shift+Insert and Ctrl+Shift+V, and in the
    // ANSI mode any paste or drop and what an input method composed. True when the owner
    // took it; else the editor inserts it.
    std::function<bool(const QString &text)> onPaste;
    // The text area's size changed.
    std::function<void()> onResize;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void insertFromMimeData(const QMimeData *source) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void prepareLocalEdit();
    // Ctrl+Shift+C, Shift+Insert and Ctrl+Shift+V; true when it was one of them.
    bool clipboardKey(QKeyEvent *event);
};
