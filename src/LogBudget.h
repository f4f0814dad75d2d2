// The traffic log's memory budget. What the log's text document holds is estimated from its
// line and character counts; past the budget the oldest lines go in large pieces, and the
// log's first line says how many lines have gone. Below the budget nothing is dropped.
#pragma once

#include <QString>
#include <QtGlobal>

class QTextDocument;

class LogBudget
{
public:
    // A quarter of the machine's memory, at most kMaxDefaultBytes, at least kMinDefaultBytes.
    static constexpr qint64 kMaxDefaultBytes = qint64(1) << 30;
    static constexpr qint64 kMinDefaultBytes = qint64(64) << 20;
    // What a line of the document costs beside its characters (two bytes each): measured
    // with bench_listener --mode log, rounded up.
    static constexpr qint64 kLineOverheadBytes = 160;
    // A drop takes the log down to this share of the budget (in eighths), so drops are rare
    // and each one is large.
    static constexpr int kKeepEighths = 7;

    static qint64 defaultBytes();
    // The first line of a log that has lost its oldest lines.
    static QString markerText(qint64 dropped);

    explicit LogBudget(qint64 bytes = defaultBytes()) : m_bytes(bytes) {}

    qint64 bytes() const { return m_bytes; }
    void setBytes(qint64 bytes) { m_bytes = bytes; }
    static qint64 estimate(const QTextDocument *document);

    // After lines were added: past the budget, drops the oldest lines down to kKeepEighths
    // of it and writes the marker line. Returns whether anything was dropped.
    bool trim(QTextDocument *document);
    // The log was emptied: no line has been dropped from what it holds now.
    void reset() { m_dropped = 0; }
    qint64 dropped() const { return m_dropped; }

private:
    qint64 m_bytes;
    qint64 m_dropped = 0;
};
