// The byte pattern a test peer streams: printable, no line break, and a period (62) that no
// read size divides, so a piece lost, doubled or out of order shows.
#pragma once

#include <QByteArray>
#include <QtGlobal>

inline char patternByte(qint64 index)
{
    static const char kAlphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    return kAlphabet[index % 62];
}

inline QByteArray patternBytes(qint64 from, qint64 count)
{
    QByteArray bytes(count, Qt::Uninitialized);
    for (qint64 i = 0; i < count; ++i)
        bytes[i] = patternByte(from + i);
    return bytes;
}
