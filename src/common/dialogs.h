#pragma once

#include <QLineEdit>
#include <QList>
#include <QMessageBox>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QPrinter;
class QWidget;

namespace vexa {

// Every modal interaction goes through this interface: the program uses QtDialogs, tests a
// scripted double that records what was shown and answers from a queue, so no test blocks.
class Dialogs
{
public:
    struct Button
    {
        QString text;
        QMessageBox::ButtonRole role = QMessageBox::AcceptRole;
    };

    virtual ~Dialogs() = default;

    // A box with standard buttons. Returns the button pressed; Escape or closing the box
    // returns the box's escape button (Cancel or No where present, else NoButton).
    virtual QMessageBox::StandardButton message(QWidget *parent, QMessageBox::Icon icon,
                                                const QString &title, const QString &text,
                                                QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                                QMessageBox::StandardButton defaultButton =
                                                    QMessageBox::NoButton) = 0;
    // The same box with a details text behind its details button (a long list of names). The
    // default shows the box without it, for doubles that do not record details.
    virtual QMessageBox::StandardButton
    messageWithDetails(QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text,
                       const QString &details, QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                       QMessageBox::StandardButton defaultButton = QMessageBox::NoButton)
    {
        return message(parent, icon, title, text, buttons, defaultButton);
    }
    // A box with buttons of its own. Returns the index of the button pressed, -1 when the box
    // was closed without one.
    virtual int custom(QWidget *parent, QMessageBox::Icon icon, const QString &title,
                       const QString &text, const QList<Button> &buttons, int defaultIndex = -1) = 0;

    // File dialogs: an empty text means cancelled.
    virtual QString openFileName(QWidget *parent, const QString &title, const QString &dir,
                                 const QString &filter) = 0;
    virtual QString saveFileName(QWidget *parent, const QString &title, const QString &dir,
                                 const QString &filter) = 0;
    virtual QString existingDirectory(QWidget *parent, const QString &title, const QString &dir) = 0;

    // A one-line input; nullopt when cancelled.
    virtual std::optional<QString> text(QWidget *parent, const QString &title, const QString &label,
                                        QLineEdit::EchoMode echo = QLineEdit::Normal,
                                        const QString &initial = QString()) = 0;

    // The print dialog; true when accepted.
    virtual bool print(QWidget *parent, QPrinter *printer) = 0;
    // The page-setup dialog (paper, orientation); true when accepted. Doubles that script
    // only the print dialog answer it the same way.
    virtual bool pageSetup(QWidget *parent, QPrinter *printer) { return print(parent, printer); }

    // A small form of labelled one-line fields in one dialog; the texts as accepted, in field
    // order, nullopt when cancelled. The default asks field by field.
    struct Field
    {
        QString label;
        QString initial;
    };
    virtual std::optional<QStringList> form(QWidget *parent, const QString &title, const QList<Field> &fields)
    {
        QStringList values;
        for (const Field &f : fields) {
            const auto v = text(parent, title, f.label, QLineEdit::Normal, f.initial);
            if (!v) return std::nullopt;
            values.append(*v);
        }
        return values;
    }

    // A progress box with a Cancel button for long work on the GUI thread: it shows itself
    // once the work has run `showAfterMs`, and each update lets its Cancel press through.
    class Progress
    {
    public:
        virtual ~Progress() = default;
        virtual void update(int done, int total, const QString &label) = 0;
        virtual bool cancelled() const = 0;
    };
    // Null: no box (the work runs to its end).
    virtual std::unique_ptr<Progress> progress(QWidget *parent, const QString &title, int showAfterMs)
    {
        (void)parent, (void)title, (void)showAfterMs;
        return nullptr;
    }
};

// The real, modal Qt dialogs.
class QtDialogs : public Dialogs
{
public:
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
    bool pageSetup(QWidget *parent, QPrinter *printer) override;
    std::unique_ptr<Progress> progress(QWidget *parent, const QString &title, int showAfterMs) override;
    std::optional<QStringList> form(QWidget *parent, const QString &title, const QList<Field> &fields) override;
};

} // namespace vexa
