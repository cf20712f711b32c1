#pragma once
// The report engine's own texts (preview and designer windows, its error
// messages), in Italian. They come from the installation's language file,
// `Lingua/Italian.xml` under the program folder; a text the file lacks, or
// every text when the file is missing, falls back to the built-in Italian.
//
// The file:
//   <?xml version="1.0" encoding="UTF-8"?>
//   <Lingua nome="Italiano">
//     <Testo id="preview.print">Stampa</Testo>
//     ...
//   </Lingua>
// Each <Testo> gives one text by its id; "%1", "%2" stand for the values the
// engine puts in. Unknown ids are ignored.

#include <QString>
#include <QStringList>

namespace report {

// Loads the language file; with no argument `Lingua/Italian.xml` under the
// program folder. False (and the built-in texts) when it is missing or is
// not a language file; `error` then says why.
bool loadLanguage(const QString& file = {}, QString* error = nullptr);
// Back to the built-in texts.
void resetLanguage();

// The text of `id`; the id itself when no text has it.
QString tx(const char* id);
// The ids the engine uses, with their built-in texts.
QStringList languageIds();
QString builtinText(const QString& id);

}  // namespace report
