#include "LogBudget.h"

#include "platform/PhysicalMemory.h"

#include <QElapsedTimer>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

qint64 LogBudget::defaultBytes()
{
    const qint64 physical = physicalMemoryBytes();
    if (physical <= 0)
        return kMinDefaultBytes;
    return std::clamp(physical / 4, kMinDefaultBytes, kMaxDefaultBytes);
}

QString LogBudget::markerText(qint64 dropped)
{
    return QStringLiteral("\u2026 удалено строк: %1").arg(dropped);
}

qint64 LogBudget::estimate(const QTextDocument *document)
{
    return document->blockCount() * kLineOverheadBytes + qint64(document->characterCount()) * 2;
}

void LogBudget::trim(QTextDocument *document)
{
    const qint64 keep = m_bytes / 8 * kKeepEighths;
    if (estimate(document) > m_bytes)
        m_dropping = true;
    if (!m_dropping)
        return;
    if (estimate(document) <= keep) {
        m_dropping = false;
        return;
    }
    QElapsedTimer took;
    took.start();
    // The marker, when there is one, is the first line and stays.
    const QTextBlock first = document->firstBlock();
    const bool hasMarker = m_dropped > 0 && first.text() == markerText(m_dropped);
    QTextBlock block = hasMarker ? first.next() : first;
    qint64 excess = estimate(document) - keep;
    qint64 lines = 0;
    // The newest line always stays.
    while (excess > 0 && lines < kDropPieceLines && block.isValid() && block.next().isValid()) {
        excess -= kLineOverheadBytes + qint64(block.length()) * 2;
        ++lines;
        block = block.next();
    }
    if (lines == 0) {
        m_dropping = false;
        return;
    }
    bool morePieces = excess > 0;
    // The last piece, after which the document compacts, is kept small, so that the turn
    // it takes is the compaction's alone; big enough all the same for the document to count
    // it as worth a compaction. The rest of this piece goes first.
    if (!morePieces) {
        qint64 tailLines = 0;
        qint64 tailChars = 0;
        QTextBlock tail = block.previous();
        while (tailLines < lines && (tailLines < kLastPieceLines || tailChars < kLastPieceChars)) {
            tailChars += tail.length();
            ++tailLines;
            tail = tail.previous();
        }
        // Lines added since the split can leave a little more than a tail: then it all goes.
        if (tailLines * 2 <= lines) {
            lines -= tailLines;
            block = tail.next();
            morePieces = true;
        }
    }
    // A removal with undo off is counted by the document, which at the end of an edit
    // compacts its whole text once enough is unreachable and its buffer is nearly full: a
    // fresh copy of every character it holds and a walk over every line, the bulk of a drop's
    // cost. So only the last piece of a drop goes with undo off; the earlier ones go with undo
    // on, uncounted, their undo steps thrown away at once, and the next compaction reclaims
    // them all the same.
    const bool undo = document->isUndoRedoEnabled();
    document->setUndoRedoEnabled(morePieces);
    QTextCursor cursor(document);
    cursor.beginEditBlock();
    // The old marker and the dropped lines go; the new marker is a line of its own before
    // the lines that stay.
    cursor.setPosition(block.position(), QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    m_dropped += lines;
    cursor.insertText(markerText(m_dropped));
    cursor.insertBlock();
    cursor.endEditBlock();
    document->setUndoRedoEnabled(false);
    document->setUndoRedoEnabled(undo);
    // Down to the share kept, the drops stop until the budget is passed again: dropping a
    // few lines after every addition would make the document compact its whole text again
    // and again.
    m_dropping = estimate(document) > keep;
    m_longestDropNs = std::max(m_longestDropNs, took.nsecsElapsed());
}
