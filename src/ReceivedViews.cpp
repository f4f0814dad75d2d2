#include "ReceivedViews.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

namespace {

// A hidden view's layout is told nothing while the program adds text: it would lay out
// every new line only to work out what to repaint. The view asks again when it is shown.
std::optional<QSignalBlocker> quietWhileHidden(QPlainTextEdit *view)
{
    std::optional<QSignalBlocker> quiet;
    if (!view->isVisible())
        quiet.emplace(view->document()->documentLayout());
    return quiet;
}

// The view's whole text becomes this one: silently (the decoder has already run once for
// every receive), and not at all when it holds that text already, as it does while a device
// repeats its record. The user's typing cannot be undone into the new text.
void replaceText(QPlainTextEdit *view, const QString &text)
{
    QTextDocument *document = view->document();
    // A one-line text whose characters the one block already holds (a line break in the
    // text would make a second block, so this compares exactly).
    if (document->blockCount() == 1 && document->firstBlock().text() == text)
        return;
    const QSignalBlocker blocker(view);
    const auto quiet = quietWhileHidden(view);
    document->setUndoRedoEnabled(false);
    document->clearUndoRedoStacks();
    QTextCursor cursor(document);
    cursor.select(QTextCursor::Document);
    cursor.insertText(text);
    document->setUndoRedoEnabled(true);
}

} // namespace

ReceivedViews::ReceivedViews(QPlainTextEdit *received, QPlainTextEdit *log, QObject *parent)
    : QObject(parent), m_received(received), m_log(log)
{
    m_frameTimer.setSingleShot(true);
    m_frameTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_frameTimer, &QTimer::timeout, this, &ReceivedViews::frame);
    m_logTimer.setSingleShot(true);
    connect(&m_logTimer, &QTimer::timeout, this, &ReceivedViews::applyLogPiece);
    m_trimTimer.setSingleShot(true);
    connect(&m_trimTimer, &QTimer::timeout, this, &ReceivedViews::trimLog);
    m_roomTimer.setSingleShot(true);
    connect(&m_roomTimer, &QTimer::timeout, this, [this] {
        if (m_roomAgain)
            m_roomAgain();
    });
    m_receivedHasLine = !m_received->document()->isEmpty();
    m_logHasLine = !m_log->document()->isEmpty();
    followNewest(m_received, m_followReceived);
    followNewest(m_log, m_followLog);
    watchInput(m_received);
    watchInput(m_log);
}

// Added with undo switched off: Ctrl+Z must never take received traffic back out, and an
// undo step per line would grow with the log. What the user typed since stays undoable.
// The text may hold several lines (paragraph separators between receives, and the line
// breaks the receives brought): each is a line of the view.
void ReceivedViews::appendLine(QPlainTextEdit *view, const QString &text)
{
    QTextDocument *document = view->document();
    bool &hasLine = view == m_log ? m_logHasLine : m_receivedHasLine;
    const auto quiet = quietWhileHidden(view);
    document->setUndoRedoEnabled(false);
    QTextCursor cursor(document);
    cursor.beginEditBlock();
    // Placed inside the edit block, the cursor lays nothing out. movePosition would lay out
    // the block it starts from, the first: once the marker line replaces a longer line there,
    // the plain-text layout, its widest line shrinking, looks for a new one through every
    // line of the log and gives each a layout object of its own (200 ms and some 100 bytes a
    // line at 750,000 lines).
    cursor.setPosition(document->characterCount() - 1);
    // An empty document holds no line, or one empty line: only in the second case does the
    // new line start a block of its own. The user may have typed into an empty view.
    if (hasLine || !document->isEmpty())
        cursor.insertBlock();
    cursor.insertText(text);
    cursor.endEditBlock();
    hasLine = true;
    document->setUndoRedoEnabled(true);
    // A drop past the budget takes turns of its own, never one with a piece: the document's
    // compaction after a drop is the longest single step there is (LogBudget).
    if (view == m_log && m_logBudget.trimDue(document) && !m_trimTimer.isActive())
        m_trimTimer.start(0);
}

void ReceivedViews::trimLog()
{
    QTextDocument *document = m_log->document();
    const auto quiet = quietWhileHidden(m_log);
    document->setUndoRedoEnabled(false);
    m_logBudget.trim(document);
    document->setUndoRedoEnabled(true);
    if (m_logBudget.trimDue(document))
        m_trimTimer.start(0);
}

void ReceivedViews::replaceReceived(const QString &text)
{
    m_pendingReceived = text;
    notePending();
}

void ReceivedViews::appendToLog(const QString &line)
{
    m_pendingLog.append(line);
    m_pendingLogChars += line.size() + 1;
    notePending();
}

qsizetype ReceivedViews::pendingChars() const
{
    return m_pendingLogChars + (m_pendingReceived ? m_pendingReceived->size() : 0);
}

void ReceivedViews::notePending()
{
    m_peakPendingChars = std::max(m_peakPendingChars, pendingChars());
}

qsizetype ReceivedViews::logPieceChars() const
{
    return (m_log->isVisible() ? m_shownPieces : m_hiddenPieces).chars();
}

// A piece's worth of lines waits for the log: it goes in now, and receivers wait for it.
bool ReceivedViews::logPieceWaiting() const
{
    return m_pendingLog.size() >= kLogPieceLines || m_pendingLogChars >= logPieceChars();
}

bool ReceivedViews::hasRoom() const
{
    return pendingChars() < kPendingLimitChars - kTakeReserveChars && !logPieceWaiting();
}

bool ReceivedViews::mayTakeMore()
{
    if (hasRoom())
        return true;
    m_refused = true;
    // The log takes its piece in the next turn at the latest.
    if (!m_logTimer.isActive() && !m_pendingLog.isEmpty())
        m_logTimer.start(0);
    return false;
}

// A receiver that was told no hears from the event loop, once the views have taken enough;
// never from inside a piece, where its receive would come back into the views.
void ReceivedViews::checkRoom()
{
    if (m_refused && hasRoom()) {
        m_refused = false;
        m_roomTimer.start(0);
    }
}

void ReceivedViews::setField(QLineEdit *field, const QString &text)
{
    for (auto &[pending, value] : m_pendingFields) {
        if (pending == field) {
            value = text;
            return;
        }
    }
    m_pendingFields.append({field, text});
}

void ReceivedViews::receiveDone(bool moreWaiting)
{
    m_moreWaiting = moreWaiting;
    m_receivedSinceFrame = true;
    // A piece's worth goes into the log at once, on screen or hidden: the log keeps pace
    // with the receivers, a piece a turn, and the receivers never wait for a frame.
    if (logPieceWaiting())
        applyLogPiece();
    // A view on screen waits for the next frame, and the received-data view and the fields
    // (whose every change is laid out) go in with it. With nothing on screen waiting and no
    // more input, they go in now.
    const bool onScreenWaiting =
        (m_pendingReceived && m_received->isVisible()) || (!m_pendingLog.isEmpty() && m_log->isVisible());
    if (!moreWaiting && !onScreenWaiting) {
        applyFields();
        applyReceived();
        // A piece now; the rest in the next turns.
        applyLogPiece();
        return;
    }
    scheduleFrame();
}

void ReceivedViews::scheduleFrame()
{
    if (!m_frameTimer.isActive()) {
        const qint64 sinceFrame = m_sinceFrame.isValid() ? m_sinceFrame.elapsed() : kFrameMs;
        m_frameTimer.start(static_cast<int>(std::max<qint64>(0, kFrameMs - sinceFrame)));
    }
}

void ReceivedViews::clear(QPlainTextEdit *view)
{
    if (view == m_received) {
        m_pendingReceived.reset();
        m_receivedHasLine = false;
    } else {
        m_pendingLog.clear();
        m_pendingLogChars = 0;
        m_logHasLine = false;
        m_logBudget.reset();
        m_trimTimer.stop();
    }
    const QSignalBlocker blocker(view);
    view->clear();
    checkRoom();
}

void ReceivedViews::addLineNow(QPlainTextEdit *view, const QString &line)
{
    if (view == m_received)
        applyReceived();
    else
        applyLog();
    appendLine(view, line);
}

// A field that already holds the text is left alone: writing it again is no change, and
// would throw away the cursor and selection of a user editing it.
void ReceivedViews::applyFields()
{
    for (const auto &[field, text] : std::as_const(m_pendingFields)) {
        if (field->text() != text)
            field->setText(text);
    }
    m_pendingFields.clear();
}

void ReceivedViews::frame()
{
    applyFields();
    // A hidden received-data view is laid out all the same when its text changes, and a long
    // read costs milliseconds: while input keeps coming it waits, and takes the last text
    // once a frame passes without input, or when it is shown.
    const bool goesOn = inputGoesOn();
    if (m_received->isVisible() || !goesOn)
        applyReceived();
    // While input keeps coming the log takes whole pieces only: a piece on screen costs the
    // layout of its newest line whatever its size, and small ones would take in little.
    if (!goesOn || logPieceWaiting())
        applyLogPiece();
    m_receivedSinceFrame = false;
    m_sinceFrame.start();
    if (m_pendingReceived || !m_pendingLog.isEmpty())
        scheduleFrame();
}

bool ReceivedViews::inputGoesOn() const
{
    return m_moreWaiting && m_receivedSinceFrame;
}

void ReceivedViews::applyReceived()
{
    if (!m_pendingReceived)
        return;
    replaceText(m_received, *m_pendingReceived);
    m_receivedHasLine = true;
    m_pendingReceived.reset();
    checkRoom();
}

void ReceivedViews::applyLog()
{
    while (!m_pendingLog.isEmpty())
        applyLogPiece();
}

// The next lines of the log, up to kLogPieceLines or logPieceChars() of them (at least one
// line); what is left follows in the next turns of the event loop. What the piece cost
// sizes the next ones. The lines are joined by
// paragraph separators, which no received text holds and which stay one line break each
// whatever is next to them (a line feed would join a receive's trailing CR into one CR LF).
void ReceivedViews::applyLogPiece()
{
    if (m_pendingLog.isEmpty())
        return;
    PieceSizer &sizer = m_log->isVisible() ? m_shownPieces : m_hiddenPieces;
    const qsizetype limit = sizer.chars();
    qsizetype lines = 0;
    qsizetype chars = 0;
    while (lines < m_pendingLog.size() && lines < kLogPieceLines
           && (lines == 0 || chars + m_pendingLog[lines].size() < limit))
        chars += m_pendingLog[lines++].size() + 1;
    QElapsedTimer cost;
    cost.start();
    appendLine(m_log, m_pendingLog.mid(0, lines).join(QChar(QChar::ParagraphSeparator)));
    sizer.took(chars, cost.nsecsElapsed());
    m_pendingLog.erase(m_pendingLog.begin(), m_pendingLog.begin() + lines);
    m_pendingLogChars -= chars;
    // The rest follows in the next turn, or with the next frame while input goes on and
    // less than a piece waits.
    if (logPieceWaiting() || (!m_pendingLog.isEmpty() && !inputGoesOn()))
        m_logTimer.start(0);
    else if (!m_pendingLog.isEmpty())
        scheduleFrame();
    checkRoom();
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

void ReceivedViews::watchInput(QWidget *widget)
{
    widget->installEventFilter(this);
    if (auto *view = qobject_cast<QPlainTextEdit *>(widget)) {
        // Mouse edits (a middle-button paste, a drop) reach the viewport.
        view->viewport()->installEventFilter(this);
    }
}

// The received-data view and the read-back fields go in together: the fields then show
// what the decoder made of the view's text, and an edit of either starts from there.
void ReceivedViews::flushFor(QObject *widget)
{
    if (widget == m_log || widget == m_log->viewport()) {
        applyLog();
        return;
    }
    applyFields();
    applyReceived();
}

bool ReceivedViews::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::InputMethod:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::ContextMenu:
    case QEvent::DragEnter:
    case QEvent::Drop:
        flushFor(watched);
        return QObject::eventFilter(watched, event);
    default:
        break;
    }
    if (event->type() != QEvent::Show || (watched != m_received && watched != m_log))
        return QObject::eventFilter(watched, event);
    // Showing a view scrolls it to its text cursor (the first time, to the top). A view that
    // followed the newest line goes back to the bottom right after that, before it is painted.
    auto *view = static_cast<QPlainTextEdit *>(watched);
    if (view == m_received)
        applyReceived();
    bool &follow = view == m_log ? m_followLog : m_followReceived;
    const bool followed = follow;
    static_cast<QObject *>(view)->event(event);
    if (followed) {
        follow = true;
        view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
    }
    return true;
}
