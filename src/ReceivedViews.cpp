#include "ReceivedViews.h"

#include <QEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

namespace {

// Added with undo switched off: Ctrl+Z must never take received traffic back out, and an
// undo step per line would grow with the log. What the user typed since stays undoable.
// One edit block for the new line and its text, so the document does not lay the text out
// on the spot; only what is on screen is laid out, when it is painted.
void appendLine(QPlainTextEdit *view, const QString &text)
{
    QTextDocument *document = view->document();
    document->setUndoRedoEnabled(false);
    QTextCursor cursor(document);
    cursor.beginEditBlock();
    cursor.movePosition(QTextCursor::End);
    // An empty document's one empty line takes the first line.
    if (!document->isEmpty())
        cursor.insertBlock();
    cursor.insertText(text);
    cursor.endEditBlock();
    document->setUndoRedoEnabled(true);
}

} // namespace

ReceivedViews::ReceivedViews(QPlainTextEdit *received, QPlainTextEdit *log, QObject *parent)
    : QObject(parent), m_received(received), m_log(log)
{
    m_frameTimer.setSingleShot(true);
    m_frameTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_frameTimer, &QTimer::timeout, this, &ReceivedViews::frame);
    followNewest(m_received, m_followReceived);
    followNewest(m_log, m_followLog);
}

void ReceivedViews::replaceReceived(const QString &text)
{
    m_pendingReceived = text;
}

void ReceivedViews::appendToLog(const QString &line)
{
    m_pendingLog.append(line);
}

void ReceivedViews::receiveDone(bool moreWaiting)
{
    const bool frameDue = !m_sinceRepaint.isValid() || m_sinceRepaint.elapsed() >= kFrameMs;
    if (frameDue && !m_frameTimer.isActive()) {
        apply();
        m_sinceRepaint.start();
        return;
    }
    if (!moreWaiting) {
        // The documents are up to date at once; the screen catches up at the next frame.
        holdRepaints();
        apply();
    }
    if (!m_frameTimer.isActive())
        m_frameTimer.start(std::max<qint64>(0, kFrameMs - m_sinceRepaint.elapsed()));
}

void ReceivedViews::clear(QPlainTextEdit *view)
{
    if (view == m_received)
        m_pendingReceived.reset();
    else
        m_pendingLog.clear();
    const QSignalBlocker blocker(view);
    view->clear();
}

void ReceivedViews::addLineNow(QPlainTextEdit *view, const QString &line)
{
    apply();
    appendLine(view, line);
}

void ReceivedViews::frame()
{
    apply();
    if (m_repaintsHeld) {
        // Enabling updates again repaints each view once.
        m_received->setUpdatesEnabled(true);
        m_log->setUpdatesEnabled(true);
        m_repaintsHeld = false;
    }
    m_sinceRepaint.start();
}

void ReceivedViews::holdRepaints()
{
    if (m_repaintsHeld)
        return;
    m_received->setUpdatesEnabled(false);
    m_log->setUpdatesEnabled(false);
    m_repaintsHeld = true;
}

void ReceivedViews::apply()
{
    if (m_pendingReceived) {
        // Silently: the decoder has already run once for every receive.
        const QSignalBlocker blocker(m_received);
        m_received->clear();
        appendLine(m_received, *m_pendingReceived);
        m_pendingReceived.reset();
    }
    if (!m_pendingLog.isEmpty()) {
        appendLine(m_log, m_pendingLog.join(QLatin1Char('\n')));
        m_pendingLog.clear();
    }
}

// A view follows the newest line while its scroll bar is at the bottom: when lines come,
// also while it is hidden, it stays at the bottom. Once the user scrolls up, the view stays
// where the user put it until the user scrolls back down.
void ReceivedViews::followNewest(QPlainTextEdit *view, bool &follow)
{
    QScrollBar *bar = view->verticalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, [bar, &follow](int value) { follow = value >= bar->maximum(); });
    connect(bar, &QScrollBar::rangeChanged, this, [bar, &follow](int, int maximum) {
        if (follow)
            bar->setValue(maximum);
    });
    view->installEventFilter(this);
}

bool ReceivedViews::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::Show || (watched != m_received && watched != m_log))
        return QObject::eventFilter(watched, event);
    // Showing a view scrolls it to its text cursor (the first time, to the top). A view that
    // followed the newest line goes back to the bottom right after that, before it is painted.
    auto *view = static_cast<QPlainTextEdit *>(watched);
    bool &follow = view == m_log ? m_followLog : m_followReceived;
    const bool followed = follow;
    static_cast<QObject *>(view)->event(event);
    if (followed) {
        follow = true;
        view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
    }
    return true;
}
