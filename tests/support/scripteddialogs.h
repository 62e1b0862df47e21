#pragma once

#include "common/dialogs.h"

#include <QStringList>
#include <QVariant>
#include <QVector>

#include <functional>

namespace vexa::test {

// Dialog double: records every box and answers from a queue. An interaction with no queued
// answer is recorded as unanswered and gets the cancelling answer, so a test never blocks and
// can check `unanswered` afterwards.
class ScriptedDialogs : public Dialogs
{
public:
    struct Shown
    {
        QString kind; // "message", "custom", "open", "save", "dir", "text", "print", "form"
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QString title;
        QString text;
        QStringList buttons; // standard button names ("Yes", "No", ...) or the custom texts
        QString defaultButton;
        QString dir;    // file dialogs: starting folder or proposed path
        QString filter; // file dialogs
        QString details; // message boxes: the details text, empty when none
    };

    QVector<Shown> shown;
    QVector<QVariant> answers; // StandardButton (int), button index (int), QString, or invalid
    int unanswered = 0;
    // The print dialog's changes to the printer (paper, orientation) before it is accepted.
    std::function<void(QPrinter *)> onPrint;
    // Progress boxes: every update as "done/total label"; Cancel is pressed once `done`
    // reaches cancelProgressAt (never when negative).
    QStringList progressUpdates;
    int cancelProgressAt = -1;

    void answer(const QVariant &a) { answers.append(a); }
    void answerButton(QMessageBox::StandardButton b) { answers.append(int(b)); }
    const Shown &last() const { return shown.last(); }
    void clear()
    {
        shown.clear();
        answers.clear();
        unanswered = 0;
    }

    QMessageBox::StandardButton message(QWidget *parent, QMessageBox::Icon icon, const QString &title,
                                        const QString &text, QMessageBox::StandardButtons buttons,
                                        QMessageBox::StandardButton defaultButton) override;
    QMessageBox::StandardButton messageWithDetails(QWidget *parent, QMessageBox::Icon icon,
                                                   const QString &title, const QString &text,
                                                   const QString &details,
                                                   QMessageBox::StandardButtons buttons,
                                                   QMessageBox::StandardButton defaultButton) override;
    int custom(QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text,
               const QList<Button> &buttons, int defaultIndex) override;
    QString openFileName(QWidget *parent, const QString &title, const QString &dir,
                         const QString &filter) override;
    QString saveFileName(QWidget *parent, const QString &title, const QString &dir,
                         const QString &filter) override;
    QString existingDirectory(QWidget *parent, const QString &title, const QString &dir) override;
    std::optional<QString> text(QWidget *parent, const QString &title, const QString &label,
                                QLineEdit::EchoMode echo, const QString &initial) override;
    bool print(QWidget *parent, QPrinter *printer) override;
    std::unique_ptr<Progress> progress(QWidget *parent, const QString &title, int showAfterMs) override;
    // Recorded as "form": the labels in `text` (one a line), the initial texts in `buttons`;
    // answered with a QStringList, anything else cancels.
    std::optional<QStringList> form(QWidget *parent, const QString &title, const QList<Field> &fields) override;

    static QString buttonName(QMessageBox::StandardButton b);

private:
    std::optional<QVariant> next();
};

} // namespace vexa::test
