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
    // The cap keeps a drop short. After the last piece of a drop the text document compacts
    // its text: a fresh copy of all it holds and a walk over its lines, about 0.6 ms a MB of
    // text plus 0.05 us a line here, in one turn of the event loop. At 64 MiB that is about
    // 22 ms for 75-byte lines and 43 ms for 8 KiB lines, whose text fills the budget; at
    // 128 MiB 53 and 85 ms, at 256 MiB 80 ms for 75-byte lines.
    static constexpr qint64 kMaxDefaultBytes = qint64(64) << 20;
    static constexpr qint64 kMinDefaultBytes = qint64(32) << 20;
    // What a line of the document costs beside its characters (two bytes each): measured
    // with bench_listener --mode log, rounded up.
    static constexpr qint64 kLineOverheadBytes = 160;
    // Past the budget, drops take the log down to this share of it (in eighths), a piece of
    // at most kDropPieceLines lines after each addition: a piece costs milliseconds (about
    // 1 us a line), a whole eighth of a large budget at once would freeze the window. The
    // compaction comes once, after the last piece (or at a later addition, when the text's
    // buffer is nearly full).
    static constexpr int kKeepEighths = 7;
    static constexpr int kDropPieceLines = 16384;
    // The last piece of a drop: at least this many lines and characters (the document
    // compacts only past 96 KB of removed text), and no more than that needs.
    static constexpr int kLastPieceLines = 1024;
    static constexpr int kLastPieceChars = 64 * 1024;

    static qint64 defaultBytes();
    // The first line of a log that has lost its oldest lines.
    static QString markerText(qint64 dropped);

    explicit LogBudget(qint64 bytes = defaultBytes()) : m_bytes(bytes) {}

    qint64 bytes() const { return m_bytes; }
    void setBytes(qint64 bytes) { m_bytes = bytes; }
    static qint64 estimate(const QTextDocument *document);

    // After lines were added: past the budget, and then until the log is down to
    // kKeepEighths of it, drops a piece of the oldest lines and writes the marker line.
    void trim(QTextDocument *document);
    // Whether trim has a piece to drop now.
    bool trimDue(const QTextDocument *document) const
    {
        return estimate(document) > (m_dropping ? m_bytes / 8 * kKeepEighths : m_bytes);
    }
    // The log was emptied: no line has been dropped from what it holds now.
    void reset()
    {
        m_dropped = 0;
        m_dropping = false;
    }
    qint64 dropped() const { return m_dropped; }
    // The longest a drop has taken, for the benchmarks.
    qint64 longestDropNs() const { return m_longestDropNs; }

private:
    qint64 m_bytes;
    qint64 m_dropped = 0;
    bool m_dropping = false;
    qint64 m_longestDropNs = 0;
};
