// Race data of the notes: the Race menu and the row's right-click menu that set it, the danger
// the danger icons bring, and "Check roadbook" with its findings dock.
#include "app/mainwindow.h"

#include "common/catalogue.h"
#include "common/dialogs.h"
#include "sheet/noterow.h"
#include "sheet/racemarks.h"
#include "track/edithistory.h"
#include "track/racechecks.h"
#include "track/racedata.h"

#include <QAction>
#include <QActionGroup>
#include <QDockWidget>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QScrollArea>
#include <QStyle>

#include <algorithm>
#include <cmath>

namespace vexa {

namespace {

// Edits the race data held in each note's openrally map and lists what a check of the whole
// roadbook finds. The menus are rebuilt from the note's data, and the choices made in them go
// through _race_edit, which wraps the change in one undo step and refreshes the note's row. Danger
// levels that come from icons take another path: _race_sync_icon_danger runs on the sheet's
// modified signal and leaves a level set by hand alone. verifica_roadbook fills race_findings and
// the dock's list in the same order, so a row number in the list is also an index into
// race_findings.
const char *const kWaypointTypes[] = {"wpv", "wpm", "wpe", "wps", "wpc", "wpp", "wpn", "dss", "ass", "dt", "ft"};
// Each string is at once the key in the openrally map, the end of the action's object name and the
// end of the catalogue key "race." + marker, so a new marker needs its catalogue text too.
const char *const kSafetyMarkers[] = {"medical", "helicopter", "police", "fire", "spectators", "media"};

QString L(const char *s)
{
    return QString::fromLatin1(s);
}

// A whole number >= least typed by the user ("" counts as none when allowed).
std::optional<int> typedWhole(const QString &text, int least)
{
    bool ok = false;
    // Spaces around the number are accepted, anything else makes toInt fail: " 12 " gives 12,
    // while "", "1.5" and "abc" give nullopt. With least 1, "0" is refused as well.
    const int v = text.trimmed().toInt(&ok);
    if (!ok || v < least) return std::nullopt;
    return v;
}

} // namespace

void MainWindow::_build_race()
{
    menu_race = new QMenu(menuBar());
    if (menu_languages)
        menuBar()->insertMenu(menu_languages->menuAction(), menu_race);
    else
        menuBar()->addMenu(menu_race);
    // Created before the first _fill_race_menu call, which adds this action to the menu. Adding it
    // to the window as well keeps the shortcut working while the menu is closed.
    act_verifica_roadbook = new QAction(this);
    act_verifica_roadbook->setObjectName(QStringLiteral("race.check"));
    act_verifica_roadbook->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_V));
    addAction(act_verifica_roadbook);
    connect(act_verifica_roadbook, &QAction::triggered, this, &MainWindow::verifica_roadbook);
    // Refilled at each opening, because the current note and its data may have changed since the
    // last fill.
    connect(menu_race, &QMenu::aboutToShow, this, [this] { _fill_race_menu(menu_race, _current_note_num); });
    _fill_race_menu(menu_race, _current_note_num);

    race_dock = new QDockWidget(this);
    // QMainWindow's saveState and restoreState recognise a dock by its object name, so changing
    // this string loses the dock's stored place.
    race_dock->setObjectName(QStringLiteral("race-findings"));
    race_findings_list = new QListWidget(race_dock);
    race_dock->setWidget(race_findings_list);
    addDockWidget(Qt::BottomDockWidgetArea, race_dock);
    race_dock->hide();
    connect(race_findings_list, &QListWidget::currentRowChanged, this, &MainWindow::_race_select_finding);

    connect(sheet.get(), &Sheet::race_menu_requested, this, &MainWindow::_race_row_menu);
    // Before the history records the icon edit, so the level it brings is part of that step.
    connect(sheet.get(), &Sheet::modified, this, &MainWindow::_race_sync_icon_danger);
    _retranslate_race();
}

void MainWindow::_retranslate_race()
{
    if (!menu_race) return;
    menu_race->setTitle(t(QStringLiteral("menu.race")));
    act_verifica_roadbook->setText(t(QStringLiteral("race.check")));
    race_dock->setWindowTitle(t(QStringLiteral("race.findings_title")));
    // The entry texts are fixed when the menu is filled, so a language change needs a new fill.
    _fill_race_menu(menu_race, _current_note_num);
    // Findings on show are worded in the language now chosen.
    if (!race_dock->isHidden()) verifica_roadbook();
}

void MainWindow::_fill_race_menu(QMenu *menu, std::optional<int> num)
{
    // Submenus stay children of the menu after clear(): the last fill's go with it.
    for (QMenu *sub : menu->findChildren<QMenu *>(QString(), Qt::FindDirectChildrenOnly))
        delete sub;
    menu->clear();
    // With no note, or a number not in the index, the menu is still built in full but each race
    // entry is disabled and unticked.
    const bool haveNote = num && _note_idx_by_num.contains(*num);
    static const QVariantMap none;
    // This reference is for use during the fill only. The callbacks run later, when the track may
    // have changed, so they capture the note number n and look the data up again instead of
    // capturing r.
    const QVariantMap &r = haveNote ? database_traccia[_note_idx_by_num.value(*num)].noteView().openrally : none;
    const int n = haveNote ? *num : 0;

    // Builds one checkable entry and returns its action, which the danger levels need for their
    // group. The object name, such as "race.dz", does not depend on the language.
    const auto entry = [&](QMenu *into, const QString &name, const QString &text, bool checked,
                           std::function<void()> run) {
        QAction *a = into->addAction(text);
        a->setObjectName(QStringLiteral("race.") + name);
        a->setCheckable(true);
        a->setChecked(checked);
        a->setEnabled(haveNote);
        // Qt flips the tick of a checkable action before triggered is emitted, so a dialog that is
        // then cancelled leaves the tick wrong. The tick is never read back: what to do is decided
        // from the note's data, and the next fill sets it right.
        connect(a, &QAction::triggered, this, [run = std::move(run)] { run(); });
        return a;
    };
    // A toggle of an element that needs nothing more than its presence.
    const auto toggle = [&](QMenu *into, const QString &element, const QString &text) {
        // remove() returns how many keys it took out, so it serves as the test too. With "fz"
        // absent it returns 0 and the element is inserted; with "fz" present it returns 1 and the
        // removal is the whole edit. Either way the note changes, hence the constant true.
        entry(into, element, text, r.contains(element), [this, n, element, text] {
            _race_edit(n, text, [element](NoteContent &c) {
                // Waypoint-typed elements are objects (no radii asked here), markers true.
                if (c.openrally.remove(element) == 0)
                    c.openrally.insert(element, is_race_waypoint_element(element) ? QVariant(QVariantMap{})
                                                                                 : QVariant(true));
                return true;
            });
        });
    };

    QMenu *types = menu->addMenu(t(QStringLiteral("race.waypoint")));
    types->menuAction()->setObjectName(QStringLiteral("race.waypoint"));
    for (const char *type : kWaypointTypes) {
        const QString element = L(type);
        // Each type touches its own key only, so a note can carry several waypoint types at once.
        // Choosing one that is present removes it with its name and radii, without asking.
        entry(types, element, element.toUpper(), r.contains(element), [this, n, element] {
            const QVariantMap &now = database_traccia[_note_idx_by_num.value(n)].noteView().openrally;
            if (now.contains(element)) {
                _race_edit(n, element.toUpper(), [element](NoteContent &c) { return c.openrally.remove(element) > 0; });
                return;
            }
            // One small dialog for the name and both radii, the rules' defaults proposed.
            const RaceRadii d = race_default_radii(element);
            // A default of 0 or less is shown as an empty field; left empty, that radius is not
            // stored.
            const auto shown = [](int v) { return v > 0 ? QString::number(v) : QString(); };
            const auto values = dialogs().form(
                this, t(QStringLiteral("race.radii_title"), {{QStringLiteral("type"), element.toUpper()}}),
                {{t(QStringLiteral("race.radii_name")), QString()},
                 {t(QStringLiteral("race.radii_open")), shown(d.open)},
                 {t(QStringLiteral("race.radii_clear")), shown(d.clear)}});
            // A cancelled form ends here, before any undo step has begun.
            if (!values || values->size() != 3) return;
            QVariantMap attrs;
            if (!values->at(0).trimmed().isEmpty()) attrs.insert(QStringLiteral("name"), values->at(0).trimmed());
            // Field 1 is the open radius and field 2 the clear one. An empty field is left out of
            // the map, so an empty name, "90" and an empty third field give just open = 90. A
            // field that is not a whole number of at least 1 drops the whole entry, and the note
            // stays as it was.
            for (int i = 1; i <= 2; ++i) {
                const QString typed = values->at(i).trimmed();
                if (typed.isEmpty()) continue;
                const auto v = typedWhole(typed, 1);
                if (!v) {
                    dialogs().message(this, QMessageBox::Warning, element.toUpper(),
                                      t(QStringLiteral("race.bad_number"), {{QStringLiteral("value"), typed}}));
                    return;
                }
                attrs.insert(i == 1 ? QStringLiteral("open") : QStringLiteral("clear"), *v);
            }
            _race_edit(n, element.toUpper(), [element, attrs](NoteContent &c) {
                c.openrally.insert(element, attrs);
                return true;
            });
        });
    }

    // Asks one whole number (empty allowed when `optional`), then applies it.
    const auto askWhole = [this](const QString &titleKey, const QString &labelKey, const QString &initial, int least,
                                 bool optional) -> std::optional<std::optional<int>> {
        // The two nested optionals keep two cases apart. The outer one is empty when the dialog
        // was cancelled or the number refused, and the caller must stop. The inner one is empty
        // when the user left the field blank, which is a valid answer where `optional` is true.
        const auto typed = dialogs().text(this, t(titleKey), t(labelKey), QLineEdit::Normal, initial);
        if (!typed) return std::nullopt;
        if (optional && typed->trimmed().isEmpty()) return std::optional<int>();
        const auto v = typedWhole(*typed, least);
        if (!v) {
            dialogs().message(this, QMessageBox::Warning, t(titleKey),
                              t(QStringLiteral("race.bad_number"), {{QStringLiteral("value"), *typed}}));
            return std::nullopt;
        }
        return std::optional<int>(*v);
    };

    menu->addSeparator();
    const QString dzText = t(QStringLiteral("race.dz"));
    entry(menu, QStringLiteral("dz"), dzText, r.contains(QStringLiteral("dz")), [this, n, dzText, askWhole] {
        if (database_traccia[_note_idx_by_num.value(n)].noteView().openrally.contains(QStringLiteral("dz"))) {
            // The speed was stored together with the zone, so it goes with it; left behind, it
            // would be a limit without its zone.
            _race_edit(n, dzText, [](NoteContent &c) {
                c.openrally.remove(QStringLiteral("dz"));
                c.openrally.remove(QStringLiteral("speed"));
                return true;
            });
            return;
        }
        const auto speed = askWhole(QStringLiteral("race.speed_title"), QStringLiteral("race.speed_label"),
                                    QStringLiteral("50"), 1, false);
        if (!speed) return;
        // askWhole was called with optional false, so a result that is present also holds a number
        // and the double dereference has a value to read. Both keys are inserted in one edit, so
        // one undo takes back the zone and its speed.
        _race_edit(n, dzText, [v = **speed](NoteContent &c) {
            c.openrally.insert(QStringLiteral("dz"), QVariantMap{});
            c.openrally.insert(QStringLiteral("speed"), v);
            return true;
        });
    });
    toggle(menu, QStringLiteral("fz"), t(QStringLiteral("race.fz")));
    const QString dnText = t(QStringLiteral("race.neutralization"));
    entry(menu, QStringLiteral("neutralization"), dnText, r.contains(QStringLiteral("neutralization")),
          [this, n, dnText, askWhole] {
              if (database_traccia[_note_idx_by_num.value(n)].noteView().openrally.contains(
                      QStringLiteral("neutralization"))) {
                  _race_edit(n, dnText, [](NoteContent &c) { return c.openrally.remove(QStringLiteral("neutralization")) > 0; });
                  return;
              }
              // Zero is accepted here, unlike the speed above, which must be at least 1.
              const auto secs = askWhole(QStringLiteral("race.neutralization_title"),
                                         QStringLiteral("race.neutralization_label"), QStringLiteral("600"), 0, false);
              if (!secs) return;
              _race_edit(n, dnText, [v = **secs](NoteContent &c) {
                  c.openrally.insert(QStringLiteral("neutralization"), v);
                  return true;
              });
          });
    toggle(menu, QStringLiteral("fn"), t(QStringLiteral("race.fn")));

    menu->addSeparator();
    QMenu *danger = menu->addMenu(t(QStringLiteral("race.danger")));
    danger->menuAction()->setObjectName(QStringLiteral("race.danger"));
    // A QActionGroup is exclusive by default, so one level at a time is ticked. It belongs to the
    // submenu and is deleted with it at the next fill.
    auto *levels = new QActionGroup(danger);
    const int level = race_danger(r);
    for (int l = 0; l <= 3; ++l) {
        const QString text = l == 0 ? t(QStringLiteral("race.danger_none"))
                                    : t(QStringLiteral("race.danger_level"), {{QStringLiteral("n"), l}}) +
                                          QStringLiteral("  ") + race_danger_text(l);
        QAction *a = entry(danger, QStringLiteral("danger.%1").arg(l), text, level == l, [this, n, l, text] {
            _race_edit(n, t(QStringLiteral("race.danger")) + QStringLiteral(" ") + QString::number(l),
                       [l](NoteContent &c) {
                           // Choosing the level already shown still counts as a change if an icon
                           // brought it: with level 2 from an icon, picking 2 keeps the number but
                           // clears danger_from_icon, and that is worth an undo step. With a
                           // hand-set 2 the edit returns false and is cancelled.
                           const bool changed = race_danger(c.openrally) != l || c.danger_from_icon;
                           if (l == 0)
                               c.openrally.remove(QStringLiteral("danger"));
                           else
                               c.openrally.insert(QStringLiteral("danger"), l);
                           // Set by hand: the danger icons no longer decide it.
                           c.danger_from_icon = false;
                           return changed;
                       });
        });
        levels->addAction(a);
    }

    menu->addSeparator();
    toggle(menu, QStringLiteral("fuel"), t(QStringLiteral("race.fuel")));
    toggle(menu, QStringLiteral("checkpoint"), t(QStringLiteral("race.checkpoint")));
    const QString coText = t(QStringLiteral("race.timecontrol"));
    entry(menu, QStringLiteral("timecontrol"), coText, r.contains(QStringLiteral("timecontrol")),
          [this, n, coText, askWhole] {
              if (database_traccia[_note_idx_by_num.value(n)].noteView().openrally.contains(QStringLiteral("timecontrol"))) {
                  _race_edit(n, coText, [](NoteContent &c) { return c.openrally.remove(QStringLiteral("timecontrol")) > 0; });
                  return;
              }
              const auto allowed = askWhole(QStringLiteral("race.timecontrol_title"),
                                            QStringLiteral("race.timecontrol_label"), QString(), 0, true);
              if (!allowed) return;
              QVariantMap attrs;
              // A blank answer stores an empty map, a time control with no allowed value, whereas
              // "0" stores allowed = 0.
              if (*allowed) attrs.insert(QStringLiteral("allowed"), **allowed);
              _race_edit(n, coText, [attrs](NoteContent &c) {
                  c.openrally.insert(QStringLiteral("timecontrol"), attrs);
                  return true;
              });
          });
    const QString resetText = t(QStringLiteral("race.reset"));
    entry(menu, QStringLiteral("reset"), resetText, r.contains(QStringLiteral("reset")), [this, n, resetText] {
        if (database_traccia[_note_idx_by_num.value(n)].noteView().openrally.contains(QStringLiteral("reset"))) {
            _race_edit(n, resetText, [](NoteContent &c) { return c.openrally.remove(QStringLiteral("reset")) > 0; });
            return;
        }
        const auto typed = dialogs().text(this, t(QStringLiteral("race.reset_title")), t(QStringLiteral("race.reset_label")),
                                          QLineEdit::Normal, QStringLiteral("0"));
        if (!typed) return;
        bool ok = false;
        // A decimal comma is read as a point, so "12,5" and "12.5" both give 12.5.
        const double km = typed->trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
        // Written as !(km >= 0) so that NaN, for which each comparison is false, is refused along
        // with negative numbers. isfinite then stops infinity.
        if (!ok || !(km >= 0) || !std::isfinite(km)) {
            dialogs().message(this, QMessageBox::Warning, t(QStringLiteral("race.reset_title")),
                              t(QStringLiteral("race.bad_number"), {{QStringLiteral("value"), *typed}}));
            return;
        }
        _race_edit(n, resetText, [km](NoteContent &c) {
            // Whole distances are stored as int and others as double: 3.0 becomes 3, 12.5 stays
            // 12.5. The 1e9 bound keeps the conversion within the range of int.
            c.openrally.insert(QStringLiteral("reset"), km == std::floor(km) && km < 1e9 ? QVariant(int(km)) : QVariant(km));
            return true;
        });
    });
    toggle(menu, QStringLiteral("show_coordinates"), t(QStringLiteral("race.show_coordinates")));
    QMenu *safety = menu->addMenu(t(QStringLiteral("race.safety")));
    safety->menuAction()->setObjectName(QStringLiteral("race.safety"));
    for (const char *marker : kSafetyMarkers)
        toggle(safety, L(marker), t(QStringLiteral("race.") + L(marker)));

    // The check covers the whole roadbook, so a row's own menu goes without it. The window owns
    // this action, so clear() takes it out of the menu without deleting it.
    if (menu == menu_race) {
        menu->addSeparator();
        menu->addAction(act_verifica_roadbook);
    }
}

void MainWindow::_race_row_menu(int num, const QPoint &globalPos)
{
    // The menu acts on the note clicked, which becomes the current one as a click on column A
    // makes it.
    if (race_row_menu) race_row_menu->deleteLater();
    // On the heap because popup() returns at once, while the menu is still open. WA_DeleteOnClose
    // frees it when it closes.
    race_row_menu = new QMenu(note_scroll ? static_cast<QWidget *>(note_scroll) : this);
    race_row_menu->setAttribute(Qt::WA_DeleteOnClose);
    _fill_race_menu(race_row_menu, num);
    race_row_menu->popup(globalPos);
}

bool MainWindow::_race_edit(int num, const QString &what, const std::function<bool(NoteContent &)> &edit)
{
    // The number was captured when the menu was filled, and a dialog may have been open since, so
    // it is looked up again here. An unknown note gives a status message and no undo step.
    const auto it = _note_idx_by_num.constFind(num);
    if (it == _note_idx_by_num.cend() || *it < 0 || *it >= database_traccia.size()) {
        show_status(t(QStringLiteral("race.no_note")), 3000);
        return false;
    }
    const int idx = *it;
    // A point move in progress ends before the edit opens, so the two do not mix in one step.
    termina_muovi_punto();
    document->beginEdit(QStringLiteral("undo.race"), EditHistory::Refresh::Note);
    NoteContent &c = database_traccia[idx].note();
    // The callback returns false when it changed nothing; cancelling then keeps an empty step out
    // of the history.
    if (!edit(c)) {
        document->cancelEdit();
        return false;
    }
    // What the user set replaces what the open had to leave out.
    const NoteContent *edited = &c;
    // Entries are matched by content pointer, not by index or member: one edit removes each
    // dropped entry of this note, whichever element was edited. Entries of other notes stay.
    race_dropped_on_open.erase(std::remove_if(race_dropped_on_open.begin(), race_dropped_on_open.end(),
                                              [edited](const auto &d) { return d.first.lock().get() == edited; }),
                               race_dropped_on_open.end());
    if (NoteRow *row = _note_widgets_by_num.value(num, nullptr)) row->set_race(c.openrally);
    // When commitEdit returns false, the document is marked as modified here instead.
    if (!document->commitEdit()) document->setModified(true);
    show_status(t(QStringLiteral("race.edited"), {{QStringLiteral("what"), what}, {QStringLiteral("n"), num}}), 3000);
    return true;
}

void MainWindow::_race_note_dropped(const QList<RaceReadIssue> &dropped)
{
    // Starts afresh at each call, so issues of an earlier roadbook do not carry over. The content
    // pointer is kept instead of the index because later edits can shift the indexes.
    race_dropped_on_open.clear();
    for (const RaceReadIssue &d : dropped)
        if (d.idx >= 0 && d.idx < database_traccia.size() && database_traccia[d.idx].content)
            race_dropped_on_open.append({database_traccia[d.idx].content, d.member});
}

void MainWindow::_race_sync_icon_danger()
{
    // Goes through all the notes, since the modified signal is handled here without saying which
    // one changed.
    for (auto it = _note_idx_by_num.cbegin(); it != _note_idx_by_num.cend(); ++it) {
        if (*it < 0 || *it >= database_traccia.size() || !database_traccia[*it].content) continue;
        NoteContent &c = *database_traccia[*it].content;
        // A danger level without the danger_from_icon flag was set by hand, and icons must not
        // overwrite it.
        const bool byHand = c.openrally.contains(QStringLiteral("danger")) && !c.danger_from_icon;
        if (byHand) continue;
        const QList<IconRecord> &icons = c.icone && !c.icone->isEmpty() ? *c.icone : c.icons.value_or(QList<IconRecord>());
        const int level = race_icon_danger(icons);
        bool changed = false;
        // An icon of level 2 on a note without danger sets 2 and the flag; if icons of level 1
        // replace it, the level follows to 1. Once no icon brings a level, the branch below
        // removes it, but only if the flag shows that an icon had set it.
        if (level > 0 && (race_danger(c.openrally) != level || !c.danger_from_icon)) {
            c.openrally.insert(QStringLiteral("danger"), level);
            c.danger_from_icon = true;
            changed = true;
        } else if (level == 0 && c.danger_from_icon) {
            c.openrally.remove(QStringLiteral("danger"));
            c.danger_from_icon = false;
            changed = true;
        }
        if (changed)
            if (NoteRow *row = _note_widgets_by_num.value(it.key(), nullptr)) row->set_race(c.openrally);
    }
}

void MainWindow::verifica_roadbook()
{
    // Maps each content pointer to its present index. It is built only when there are dropped
    // elements to place, as nothing else here uses it.
    QHash<const NoteContent *, int> idxOf;
    if (!race_dropped_on_open.isEmpty())
        for (int i = 0; i < database_traccia.size(); ++i)
            if (database_traccia[i].content) idxOf.insert(database_traccia[i].content.get(), i);
    QList<RaceReadIssue> readIssues;
    for (const auto &[content, member] : std::as_const(race_dropped_on_open)) {
        // The weak pointer no longer locks once the content is gone, and a live one may have left
        // the track; neither is reported. A point that has stopped being a note is passed over
        // too.
        const auto live = content.lock();
        const auto found = live ? idxOf.constFind(live.get()) : idxOf.cend();
        if (found != idxOf.cend() && database_traccia[*found].isNote()) readIssues.append({*found, member});
    }
    race_findings = race_check(database_traccia, readIssues);

    // Clearing and filling the list can change its current row, which would run
    // _race_select_finding and move the sheet and map without a click.
    const QSignalBlocker quiet(race_findings_list);
    race_findings_list->clear();
    int errors = 0, warnings = 0;
    for (const RaceFinding &f : std::as_const(race_findings)) {
        const bool error = f.level == RaceFinding::Level::Error;
        (error ? errors : warnings)++;
        auto *item = new QListWidgetItem(
            style()->standardIcon(error ? QStyle::SP_MessageBoxCritical : QStyle::SP_MessageBoxWarning),
            t(QStringLiteral("race.finding_row"),
              {{QStringLiteral("n"), f.num},
               {QStringLiteral("level"), t(error ? QStringLiteral("race.level_error") : QStringLiteral("race.level_warning"))},
               {QStringLiteral("text"), f.text}}));
        item->setData(Qt::UserRole, f.num);
        item->setToolTip(f.code);
        race_findings_list->addItem(item);
    }
    if (race_findings.isEmpty()) {
        auto *item = new QListWidgetItem(t(QStringLiteral("race.findings_none")));
        // Enabled but not selectable, since this row stands for no finding.
        item->setFlags(Qt::ItemIsEnabled);
        race_findings_list->addItem(item);
    }
    // Read before show(), which would make isHidden() false. The flag limits the resize to the
    // first showing, so a height the user chose later is kept.
    const bool first = race_dock->isHidden() && !m_raceDockShown;
    race_dock->show();
    race_dock->raise();
    // A few lines high the first time, so the sheet keeps its rows.
    if (first) resizeDocks({race_dock}, {150}, Qt::Vertical);
    m_raceDockShown = true;
    show_status(t(QStringLiteral("race.findings_summary"),
                  {{QStringLiteral("errors"), errors}, {QStringLiteral("warnings"), warnings}}),
                5000);
}

void MainWindow::_race_select_finding(int row)
{
    // Qt sends -1 when no row is current, and the "none" row has index 0 while race_findings is
    // empty; both stop here.
    if (row < 0 || row >= race_findings.size()) return;
    const int num = race_findings[row].num;
    // The list is not refreshed by edits, so the note of a finding may have been deleted since the
    // check.
    if (!_note_idx_by_num.contains(num)) return;
    // As a click on the note's column A: the sheet shows it, the map selects its point.
    _current_note_num = num;
    _ensure_note_visible(num, true);
    sheet->on_click_column_A(num);
}

} // namespace vexa
