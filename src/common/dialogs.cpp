/*
 * Implements the program's dialogs with Qt's own widgets. Most calls build the dialog on the
 * stack, run it modally and turn the outcome into a plain value, so nothing of the dialog outlives
 * the call. The progress box is the exception: it is returned as an object that the caller
 * updates, polls for cancellation and destroys to close it. Message boxes and the text prompt are
 * widened to their titles just before they are shown.
 */
#include "common/dialogs.h"

#include "common/boxtitle.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QInputDialog>
#include <QPageSetupDialog>
#include <QLineEdit>
#include <QPrintDialog>
#include <QProgressDialog>
#include <QPushButton>

namespace vexa {

QMessageBox::StandardButton QtDialogs::message(QWidget *parent, QMessageBox::Icon icon,
                                               const QString &title, const QString &text,
                                               QMessageBox::StandardButtons buttons,
                                               QMessageBox::StandardButton defaultButton)
{
    return messageWithDetails(parent, icon, title, text, QString(), buttons, defaultButton);
}

QMessageBox::StandardButton QtDialogs::messageWithDetails(QWidget *parent, QMessageBox::Icon icon,
                                                          const QString &title, const QString &text,
                                                          const QString &details,
                                                          QMessageBox::StandardButtons buttons,
                                                          QMessageBox::StandardButton defaultButton)
{
    QMessageBox box(icon, title, text, buttons, parent);
    // Set before fit_title(), because detailed text adds a button to the box and so changes its
    // layout.
    if (!details.isEmpty()) box.setDetailedText(details);
    if (defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(defaultButton);
    fit_title(box);
    box.exec();
    QAbstractButton *clicked = box.clickedButton();
    // With no clicked button there is nothing to translate, so the caller gets NoButton and has to
    // treat it as no answer.
    if (!clicked)
        return QMessageBox::NoButton;
    return box.standardButton(clicked);
}

// Returns the position in `buttons` of the button pressed: with Save, Discard and Cancel, pressing
// Discard gives 1. The result is -1 when the box closes without one of them.
int QtDialogs::custom(QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text,
                      const QList<Button> &buttons, int defaultIndex)
{
    QMessageBox box(icon, title, text, QMessageBox::NoButton, parent);
    QList<QPushButton *> made;
    for (const Button &b : buttons)
        made.append(box.addButton(b.text, b.role));
    // An index outside the list, such as -1, sets no default and leaves the choice to Qt.
    if (defaultIndex >= 0 && defaultIndex < made.size())
        box.setDefaultButton(made[defaultIndex]);
    fit_title(box);
    box.exec();
    return made.indexOf(qobject_cast<QPushButton *>(box.clickedButton()));
}

// Cancelling gives a null string, as it does for the save and folder choosers below.
QString QtDialogs::openFileName(QWidget *parent, const QString &title, const QString &dir,
                                const QString &filter)
{
    return QFileDialog::getOpenFileName(parent, title, dir, filter);
}

QString QtDialogs::saveFileName(QWidget *parent, const QString &title, const QString &dir,
                                const QString &filter)
{
    return QFileDialog::getSaveFileName(parent, title, dir, filter);
}

QString QtDialogs::existingDirectory(QWidget *parent, const QString &title, const QString &dir)
{
    return QFileDialog::getExistingDirectory(parent, title, dir);
}

// nullopt means cancelled. Accepting an empty line returns an empty string, so callers can tell
// the two apart.
std::optional<QString> QtDialogs::text(QWidget *parent, const QString &title, const QString &label,
                                       QLineEdit::EchoMode echo, const QString &initial)
{
    QInputDialog dialog(parent);
    dialog.setWindowTitle(title);
    dialog.setLabelText(label);
    dialog.setTextEchoMode(echo);
    dialog.setTextValue(initial);
    // Comes after the title and label are set, since the width is worked out from the title as it
    // stands at this moment.
    fit_title(dialog);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue();
}

// The dialog works on the caller's printer, which must outlive the call; accepted settings are
// left in it and nothing is printed here.
bool QtDialogs::print(QWidget *parent, QPrinter *printer)
{
    QPrintDialog dialog(printer, parent);
    return dialog.exec() == QDialog::Accepted;
}

bool QtDialogs::pageSetup(QWidget *parent, QPrinter *printer)
{
    QPageSetupDialog dialog(printer, parent);
    return dialog.exec() == QDialog::Accepted;
}

namespace {

class QtProgress : public Dialogs::Progress
{
public:
    QtProgress(QWidget *parent, const QString &title, int showAfterMs) : m_box(parent)
    {
        m_box.setWindowTitle(title);
        fit_title(m_box);
        m_box.setWindowModality(Qt::WindowModal);
        // With auto-close and auto-reset on, reaching the maximum would reset and hide the box.
        // With both off it stays until this object is destroyed, so a job can go on to a further
        // stage with a new total.
        m_box.setAutoClose(false);
        m_box.setAutoReset(false);
        m_box.setMinimumDuration(showAfterMs);
        // Starts the clock for the minimum duration, so the delay before the box appears counts
        // from construction and not from the first update().
        m_box.setValue(0);
    }
    void update(int done, int total, const QString &label) override
    {
        if (m_box.maximum() != total) m_box.setMaximum(total);
        m_box.setLabelText(label);
        // On a visible modal box setValue() processes events, so other handlers can run inside
        // update(), and a Cancel press is noticed here. Callers should check cancelled() after
        // each update.
        m_box.setValue(done);
        // A window-modal box processes events only once shown; until then the Cancel press of
        // a box that is about to show must still get through.
        if (!m_box.isVisible()) QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    bool cancelled() const override { return m_box.wasCanceled(); }

private:
    QProgressDialog m_box;
};

} // namespace

// The caller owns the result, and releasing it takes the box off the screen.
std::unique_ptr<Dialogs::Progress> QtDialogs::progress(QWidget *parent, const QString &title, int showAfterMs)
{
    return std::make_unique<QtProgress>(parent, title, showAfterMs);
}

// Returns one text per field, in the order of `fields`, or nullopt when cancelled. The texts are
// not checked, so a field left blank comes back as an empty string.
std::optional<QStringList> QtDialogs::form(QWidget *parent, const QString &title, const QList<Field> &fields)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(title);
    auto *layout = new QFormLayout(&dialog);
    // Keeps the edits in field order for reading back; the dialog owns them, so they must be read
    // before it goes out of scope.
    QList<QLineEdit *> edits;
    for (const Field &f : fields) {
        auto *edit = new QLineEdit(f.initial, &dialog);
        layout->addRow(f.label, edit);
        edits.append(edit);
    }
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addRow(buttons);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    QStringList values;
    for (QLineEdit *e : edits)
        values.append(e->text());
    return values;
}

} // namespace vexa
