/*
 * Every call but progress() works in the same two steps: it appends a Shown record, then takes one
 * entry from the front of `answers` and converts it to its own return type. The queue is shared by
 * all kinds of box, so answers must be queued in the order the boxes will open. Progress boxes
 * take no answer; they write their updates back into the ScriptedDialogs that created them.
 */
#include "scripteddialogs.h"

#include <QMetaEnum>

namespace vexa::test {

// Only an empty queue counts as unanswered. An invalid QVariant that was queued is a deliberate
// cancel: it is returned like any other entry, and the callers turn it into their cancelling
// result.
std::optional<QVariant> ScriptedDialogs::next()
{
    if (answers.isEmpty()) {
        ++unanswered;
        return std::nullopt;
    }
    return answers.takeFirst();
}

// A value without a key gives a null string, because valueToKey() then returns nullptr.
QString ScriptedDialogs::buttonName(QMessageBox::StandardButton b)
{
    const QMetaObject &mo = QMessageBox::staticMetaObject;
    const QMetaEnum e = mo.enumerator(mo.indexOfEnumerator("StandardButtons"));
    return QString::fromLatin1(e.valueToKey(int(b)));
}

// The order of the list decides: Yes|No gives No, Ok|Cancel gives Cancel, and Ok alone gives Ok. A
// box with none of the four gives NoButton.
static QMessageBox::StandardButton escapeButton(QMessageBox::StandardButtons buttons)
{
    for (auto b : {QMessageBox::Cancel, QMessageBox::No, QMessageBox::Close, QMessageBox::Ok})
        if (buttons.testFlag(b))
            return b;
    return QMessageBox::NoButton;
}

QMessageBox::StandardButton ScriptedDialogs::message(QWidget *, QMessageBox::Icon icon, const QString &title,
                                                     const QString &text,
                                                     QMessageBox::StandardButtons buttons,
                                                     QMessageBox::StandardButton defaultButton)
{
    // The values go in by position, in the order of Shown's fields, with `details` left out at the
    // end. A field inserted further up would shift them here and in the other methods.
    Shown s{QStringLiteral("message"), icon, title, text, {}, {}, {}, {}};
    // Each standard button is a single bit, so doubling visits them in ascending value. The names
    // come out in that order however the caller combined them: Cancel|Ok is listed as "Ok",
    // "Cancel".
    for (int bit = QMessageBox::FirstButton; bit <= QMessageBox::LastButton; bit <<= 1)
        if (buttons.testFlag(QMessageBox::StandardButton(bit)))
            s.buttons << buttonName(QMessageBox::StandardButton(bit));
    if (defaultButton != QMessageBox::NoButton)
        s.defaultButton = buttonName(defaultButton);
    shown.append(s);
    const auto a = next();
    if (!a || !a->isValid())
        return escapeButton(buttons);
    return QMessageBox::StandardButton(a->toInt());
}

QMessageBox::StandardButton ScriptedDialogs::messageWithDetails(QWidget *parent, QMessageBox::Icon icon,
                                                                const QString &title, const QString &text,
                                                                const QString &details,
                                                                QMessageBox::StandardButtons buttons,
                                                                QMessageBox::StandardButton defaultButton)
{
    // message() is virtual and an override might record nothing. The size check keeps the details
    // from landing on an earlier record, or last() from running on an empty list.
    const qsizetype before = shown.size();
    const QMessageBox::StandardButton b = message(parent, icon, title, text, buttons, defaultButton);
    if (shown.size() > before) shown.last().details = details;
    return b;
}

int ScriptedDialogs::custom(QWidget *, QMessageBox::Icon icon, const QString &title, const QString &text,
                            const QList<Button> &buttons, int defaultIndex)
{
    Shown s{QStringLiteral("custom"), icon, title, text, {}, {}, {}, {}};
    for (const Button &b : buttons)
        s.buttons << b.text;
    // An index outside the list, such as -1, means no default and leaves the name empty.
    if (defaultIndex >= 0 && defaultIndex < buttons.size())
        s.defaultButton = buttons[defaultIndex].text;
    shown.append(s);
    const auto a = next();
    if (!a || !a->isValid())
        return -1;
    return a->toInt();
}

QString ScriptedDialogs::openFileName(QWidget *, const QString &title, const QString &dir,
                                      const QString &filter)
{
    shown.append({QStringLiteral("open"), QMessageBox::NoIcon, title, {}, {}, {}, dir, filter});
    // No validity check is needed: an invalid QVariant converts to an empty string, the same
    // result as an empty queue.
    const auto a = next();
    return a ? a->toString() : QString();
}

QString ScriptedDialogs::saveFileName(QWidget *, const QString &title, const QString &dir,
                                      const QString &filter)
{
    shown.append({QStringLiteral("save"), QMessageBox::NoIcon, title, {}, {}, {}, dir, filter});
    const auto a = next();
    return a ? a->toString() : QString();
}

QString ScriptedDialogs::existingDirectory(QWidget *, const QString &title, const QString &dir)
{
    shown.append({QStringLiteral("dir"), QMessageBox::NoIcon, title, {}, {}, {}, dir, {}});
    const auto a = next();
    return a ? a->toString() : QString();
}

// The initial text is recorded in `dir`. A queued empty string is an accepted empty input,
// distinct from the nullopt of a cancel.
std::optional<QString> ScriptedDialogs::text(QWidget *, const QString &title, const QString &label,
                                             QLineEdit::EchoMode, const QString &initial)
{
    shown.append({QStringLiteral("text"), QMessageBox::NoIcon, title, label, {}, {}, initial, {}});
    const auto a = next();
    if (!a || !a->isValid())
        return std::nullopt;
    return a->toString();
}

bool ScriptedDialogs::print(QWidget *, QPrinter *printer)
{
    shown.append({QStringLiteral("print"), QMessageBox::NoIcon, {}, {}, {}, {}, {}, {}});
    const auto a = next();
    const bool accepted = a && a->toBool();
    // Runs before returning, so the caller already sees the changed printer settings.
    if (accepted && onPrint) onPrint(printer);
    return accepted;
}

namespace {

// Holds a reference to its owner, which must therefore outlive the progress box.
class ScriptedProgress : public Dialogs::Progress
{
public:
    explicit ScriptedProgress(ScriptedDialogs &owner) : m_owner(owner) {}
    void update(int done, int total, const QString &label) override
    {
        m_owner.progressUpdates << QStringLiteral("%1/%2 %3").arg(done).arg(total).arg(label);
        // Cancelling is permanent for this box. With cancelProgressAt 3, updates at 2 and then 4
        // cancel on the second.
        if (m_owner.cancelProgressAt >= 0 && done >= m_owner.cancelProgressAt) m_cancelled = true;
    }
    bool cancelled() const override { return m_cancelled; }

private:
    ScriptedDialogs &m_owner;
    bool m_cancelled = false;
};

} // namespace

std::unique_ptr<Dialogs::Progress> ScriptedDialogs::progress(QWidget *, const QString &title, int)
{
    shown.append({QStringLiteral("progress"), QMessageBox::NoIcon, title, {}, {}, {}, {}, {}});
    return std::make_unique<ScriptedProgress>(*this);
}

std::optional<QStringList> ScriptedDialogs::form(QWidget *, const QString &title, const QList<Field> &fields)
{
    QStringList labels, initial;
    for (const Field &f : fields) {
        labels.append(f.label);
        initial.append(f.initial);
    }
    shown.append({QStringLiteral("form"), QMessageBox::NoIcon, title, labels.join(QLatin1Char('\n')), initial, {}, {}, {}});
    const auto a = next();
    // The type is compared exactly because a plain QString would otherwise convert to a list of
    // one.
    if (!a || a->typeId() != QMetaType::QStringList) return std::nullopt;
    return a->toStringList();
}

} // namespace vexa::test
