#include "common/dialogs.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QPrintDialog>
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
    if (!details.isEmpty()) box.setDetailedText(details);
    if (defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(defaultButton);
    box.exec();
    QAbstractButton *clicked = box.clickedButton();
    if (!clicked)
        return QMessageBox::NoButton;
    return box.standardButton(clicked);
}

int QtDialogs::custom(QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text,
                      const QList<Button> &buttons, int defaultIndex)
{
    QMessageBox box(icon, title, text, QMessageBox::NoButton, parent);
    QList<QPushButton *> made;
    for (const Button &b : buttons)
        made.append(box.addButton(b.text, b.role));
    if (defaultIndex >= 0 && defaultIndex < made.size())
        box.setDefaultButton(made[defaultIndex]);
    box.exec();
    return made.indexOf(qobject_cast<QPushButton *>(box.clickedButton()));
}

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

std::optional<QString> QtDialogs::text(QWidget *parent, const QString &title, const QString &label,
                                       QLineEdit::EchoMode echo, const QString &initial)
{
    bool ok = false;
    const QString value = QInputDialog::getText(parent, title, label, echo, initial, &ok);
    if (!ok)
        return std::nullopt;
    return value;
}

bool QtDialogs::print(QWidget *parent, QPrinter *printer)
{
    QPrintDialog dialog(printer, parent);
    return dialog.exec() == QDialog::Accepted;
}

} // namespace vexa
