#pragma once

#include <QByteArray>

// The desktop clipboard in plain text, UTF-8 on this side.
class CClipboard {
public:
    // False when the clipboard holds no text (an empty text is a text).
    static bool GetText(QByteArray& text);
    static bool SetText(const QByteArray& text);
};
