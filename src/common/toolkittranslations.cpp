/*
 * Swaps the Qt translator installed on the application when the language changes. The application
 * keeps only a pointer to it, so m_translator owns the object for as long as it is installed, and
 * both apply() and the destructor remove it before it is freed.
 */
#include "common/toolkittranslations.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QTranslator>

namespace vexa {

ToolkitTranslations::ToolkitTranslations() = default;

ToolkitTranslations::~ToolkitTranslations()
{
    if (m_translator && QCoreApplication::instance()) QCoreApplication::removeTranslator(m_translator.get());
}

QStringList ToolkitTranslations::searchFolders()
{
    QStringList folders;
    if (QCoreApplication::instance())
        folders << QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("translations"));
    folders << QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    return folders;
}

bool ToolkitTranslations::apply(const QString &lang)
{
    // The old catalogue goes first, so a failed search leaves English texts rather than those of
    // the previous language.
    if (m_translator) {
        QCoreApplication::removeTranslator(m_translator.get());
        m_translator.reset();
    }
    // Set before the search, so language() reports the requested language even when apply()
    // returns false.
    m_lang = lang;
    if (lang.isEmpty() || lang == QLatin1String("en")) return true;

    auto translator = std::make_unique<QTranslator>();
    for (const QString &folder : searchFolders()) {
        // qtbase_<lang> holds the toolkit's texts for widgets, dialogs and standard buttons.
        if (translator->load(QStringLiteral("qtbase_") + lang, folder)) {
            QCoreApplication::installTranslator(translator.get());
            m_translator = std::move(translator);
            return true;
        }
    }
    return false;
}

} // namespace vexa
