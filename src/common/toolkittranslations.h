#pragma once

#include <QString>

#include <memory>

class QTranslator;

namespace vexa {

// The toolkit's own texts (standard buttons, file dialogs, context menus of text fields) in the
// interface language: the toolkit's translation catalogues, installed with the system's Qt
// translations, swapped on every language change. English needs none.
class ToolkitTranslations
{
public:
    ToolkitTranslations();
    ~ToolkitTranslations();

    // Installs the catalogue of `lang` ("it", "es", "en") on the application, replacing the
    // previous one. False when the catalogue was wanted but not found (texts stay English).
    bool apply(const QString &lang);
    QString language() const { return m_lang; }

    // Folders searched for qtbase_<lang>.qm: the program's own "translations" folder (an
    // installed copy ships one), then the toolkit's translation folder.
    static QStringList searchFolders();

private:
    std::unique_ptr<QTranslator> m_translator;
    QString m_lang;
};

} // namespace vexa
