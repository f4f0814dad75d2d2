// The received-data view and the traffic log as the receive handlers fill them. What a
// handler shows waits until its burst of input is over, or a display frame is due, and then
// goes into the documents in one update; the views repaint at display rate and keep the
// newest line in view unless the user has scrolled up. Nothing the program adds is undoable.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <optional>

class QPlainTextEdit;

class ReceivedViews : public QObject
{
    Q_OBJECT
public:
    // About 60 frames a second.
    static constexpr int kFrameMs = 16;

    ReceivedViews(QPlainTextEdit *received, QPlainTextEdit *log, QObject *parent);

    // The received-data view is emptied and then holds this one text.
    void replaceReceived(const QString &text);
    // One more line at the end of the traffic log.
    void appendToLog(const QString &line);
    // A receive handler is done. With nothing more waiting the views take what is pending
    // now, so an idle window always shows everything received; while more input waits,
    // they take it at the next frame.
    void receiveDone(bool moreWaiting);
    // Empties a view, and drops what was still on its way to it. Silently: emptying is no
    // change of the text.
    void clear(QPlainTextEdit *view);
    // What is pending, then this line, go into the view now, as a change of its text.
    void addLineNow(QPlainTextEdit *view, const QString &line);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void frame();
    void apply();
    void holdRepaints();
    void followNewest(QPlainTextEdit *view, bool &follow);

    QPlainTextEdit *m_received;
    QPlainTextEdit *m_log;
    std::optional<QString> m_pendingReceived;
    QStringList m_pendingLog;
    // Until the frame timer fires, changes are not painted (and input that keeps coming is
    // not put into the documents).
    QTimer m_frameTimer;
    QElapsedTimer m_sinceRepaint;
    bool m_repaintsHeld = false;
    bool m_followReceived = true;
    bool m_followLog = true;
};
