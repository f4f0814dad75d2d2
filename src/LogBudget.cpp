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
    const bool undo = document->isUndoRedoEnabled();
    document->setUndoRedoEnabled(false);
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
    document->setUndoRedoEnabled(undo);
    m_longestDropNs = std::max(m_longestDropNs, took.nsecsElapsed());
}
