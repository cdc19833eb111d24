<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="ru_RU">
<context>
    <name>AcquiredPages</name>
    <message>
        <source>Сканер занят: идёт другое сканирование.</source>
        <translation>The scanner is busy: another scan is running.</translation>
    </message>
    <message>
        <source>Страница %1 получена от сканера повреждённой и не сохранена.</source>
        <translation>Page %1 came from the scanner damaged and was not saved.</translation>
    </message>
    <message>
        <source>Страница %1 не получена: сканер сообщил об ошибке передачи.</source>
        <translation>Page %1 was not received: the scanner reported a transfer error.</translation>
    </message>
    <message>
        <source>Страница %1 слишком велика для памяти и не сохранена.</source>
        <translation>Page %1 is too large for the memory and was not saved.</translation>
    </message>
    <message>
        <source>Страница %1 не сохранена из-за ошибки.</source>
        <translation>Page %1 was not saved because of an error.</translation>
    </message>
    <message>
        <source>Страница %1 не сохранена: %2</source>
        <translation>Page %1 was not saved: %2</translation>
    </message>
    <message>
        <source>После страницы %1 сканер не завершил передачу: остальные страницы пакета не получены.</source>
        <translation>After page %1 the scanner did not finish the transfer: the other pages of the batch were not received.</translation>
    </message>
    <message>
        <source>После страницы %1 пакет остановлен: за одно сканирование принимается не больше 999 страниц, остальные листы не отсканированы.</source>
        <translation>After page %1 the batch was stopped: one scan takes at most 999 pages; the remaining sheets were not scanned.</translation>
    </message>
    <message>
        <source>Страница %1 отменена на сканере.</source>
        <translation>Page %1 was cancelled on the scanner.</translation>
    </message>
</context>
<context>
    <name>AutoSaveChecks</name>
    <message>
        <source>Введите каталог!</source>
        <translation>Enter a folder!</translation>
    </message>
    <message>
        <source>Введите имя документа(ов)!</source>
        <translation>Enter the document name!</translation>
    </message>
    <message>
        <source>Внимание</source>
        <translation>Attention</translation>
    </message>
    <message>
        <source>В имени файла не должно быть символов: %1</source>
        <translation>A file name must not contain these characters: %1</translation>
    </message>
    <message>
        <source>Каталог %1 не существует.</source>
        <translation>The folder %1 does not exist.</translation>
    </message>
    <message>
        <source>папка удалена или перемещена.</source>
        <translation>the folder was deleted or moved.</translation>
    </message>
    <message>
        <source>Папка %1 больше недоступна: её удалили или переместили во время сканирования.</source>
        <translation>The folder %1 is no longer available: it was deleted or moved during the scan.</translation>
    </message>
</context>
<context>
    <name>Bitmap</name>
    <message>
        <source>Неверный размер рисунка</source>
        <translation>Invalid picture size</translation>
    </message>
    <message>
        <source>Рисунок слишком велик</source>
        <translation>The picture is too large</translation>
    </message>
    <message>
        <source>Недостаточно памяти для рисунка</source>
        <translation>Not enough memory for the picture</translation>
    </message>
    <message>
        <source>Номер строки рисунка вне его размеров</source>
        <translation>The picture&apos;s row number is outside its size</translation>
    </message>
    <message>
        <source>Неверный рисунок BMP: %1</source>
        <translation>Invalid BMP picture: %1</translation>
    </message>
    <message>
        <source>неподдерживаемое сжатие</source>
        <translation>unsupported compression</translation>
    </message>
    <message>
        <source>неподдерживаемые цветовые маски</source>
        <translation>unsupported colour masks</translation>
    </message>
    <message>
        <source>неподдерживаемое число бит на точку</source>
        <translation>unsupported number of bits per pixel</translation>
    </message>
    <message>
        <source>Не удалось прочитать рисунок из файла %1. %2.</source>
        <translation>The picture could not be read from the file %1. %2.</translation>
    </message>
    <message>
        <source>данные не читаются</source>
        <translation>the data cannot be read</translation>
    </message>
    <message>
        <source>файл обрезан</source>
        <translation>the file is cut short</translation>
    </message>
    <message>
        <source>это не файл BMP</source>
        <translation>this is not a BMP file</translation>
    </message>
    <message>
        <source>неподдерживаемый заголовок</source>
        <translation>unsupported header</translation>
    </message>
    <message>
        <source>неверные размеры</source>
        <translation>invalid dimensions</translation>
    </message>
    <message>
        <source>неверное число цветов</source>
        <translation>invalid number of colours</translation>
    </message>
    <message>
        <source>неверное смещение точек</source>
        <translation>invalid offset of the pixels</translation>
    </message>
    <message>
        <source>данные точек обрезаны</source>
        <translation>the pixel data is cut short</translation>
    </message>
    <message>
        <source>Рисунок слишком велик для файла BMP</source>
        <translation>The picture is too large for a BMP file</translation>
    </message>
</context>
<context>
    <name>Dialogs</name>
    <message>
        <source>Да</source>
        <translation>Yes</translation>
    </message>
    <message>
        <source>Нет</source>
        <translation>No</translation>
    </message>
    <message>
        <source>Папка</source>
        <translation>Folder</translation>
    </message>
    <message>
        <source>Недостаточно памяти.</source>
        <translation>Not enough memory.</translation>
    </message>
    <message>
        <source>Ошибка</source>
        <translation>Error</translation>
    </message>
</context>
<context>
    <name>Files</name>
    <message>
        <source>Не удалось сохранить настройки в файл %1</source>
        <translation>The settings could not be saved to the file %1</translation>
    </message>
    <message>
        <source>нет места на диске</source>
        <translation>no space left on the disk</translation>
    </message>
    <message>
        <source>превышена дисковая квота</source>
        <translation>the disk quota is exceeded</translation>
    </message>
    <message>
        <source>нет доступа к файлу</source>
        <translation>no access to the file</translation>
    </message>
    <message>
        <source>диск доступен только для чтения</source>
        <translation>the disk is read-only</translation>
    </message>
    <message>
        <source>папка для файла не найдена</source>
        <translation>the file&apos;s folder was not found</translation>
    </message>
    <message>
        <source>под этим именем уже есть папка</source>
        <translation>a folder already has this name</translation>
    </message>
    <message>
        <source>слишком длинное имя файла</source>
        <translation>the file name is too long</translation>
    </message>
    <message>
        <source>файл слишком велик</source>
        <translation>the file is too large</translation>
    </message>
    <message>
        <source>ошибка ввода-вывода</source>
        <translation>input/output error</translation>
    </message>
    <message>
        <source>файл занят другой программой</source>
        <translation>the file is in use by another program</translation>
    </message>
    <message>
        <source>файл занят</source>
        <translation>the file is in use</translation>
    </message>
    <message>
        <source>открыто слишком много файлов</source>
        <translation>too many files are open</translation>
    </message>
    <message>
        <source>недостаточно памяти</source>
        <translation>not enough memory</translation>
    </message>
    <message>
        <source>слишком много символических ссылок в пути</source>
        <translation>too many symbolic links in the path</translation>
    </message>
    <message>
        <source>недопустимое значение</source>
        <translation>invalid value</translation>
    </message>
    <message>
        <source>файл уже существует</source>
        <translation>the file already exists</translation>
    </message>
    <message>
        <source>это не обычный файл</source>
        <translation>this is not a regular file</translation>
    </message>
    <message>
        <source>системная ошибка %1</source>
        <translation>system error %1</translation>
    </message>
    <message>
        <source>«%1»</source>
        <translation>“%1”</translation>
    </message>
    <message>
        <source>Не удалось записать файл %1</source>
        <translation>The file %1 could not be written</translation>
    </message>
    <message>
        <source>Не удалось создать файл %1</source>
        <translation>The file %1 could not be created</translation>
    </message>
    <message>
        <source>Не удалось открыть файл %1</source>
        <translation>The file %1 could not be opened</translation>
    </message>
    <message>
        <source>Не удалось прочитать файл %1</source>
        <translation>The file %1 could not be read</translation>
    </message>
    <message>
        <source>Недостаточно памяти для данных в памяти</source>
        <translation>Not enough memory for the data in memory</translation>
    </message>
    <message>
        <source>Ошибка чтения данных: данные кончились раньше времени</source>
        <translation>Read error: the data ended too early</translation>
    </message>
    <message>
        <source>Ошибка записи данных</source>
        <translation>Write error</translation>
    </message>
</context>
<context>
    <name>PageMessages</name>
    <message>
        <source>Страницу %1 не удалось прочитать из кэша. Сохранить PDF без неё?</source>
        <translation>Page %1 could not be read from the cache. Save the PDF without it?</translation>
    </message>
    <message>
        <source>Страницы %1 не удалось прочитать из кэша. Сохранить PDF без них?</source>
        <translation>Pages %1 could not be read from the cache. Save the PDF without them?</translation>
    </message>
    <message>
        <source>страницу %1 не удалось прочитать из кэша</source>
        <translation>page %1 could not be read from the cache</translation>
    </message>
    <message>
        <source>страницы %1 не удалось прочитать из кэша</source>
        <translation>pages %1 could not be read from the cache</translation>
    </message>
    <message>
        <source>Текст страницы %1 не удалось распознать; она сохранена без текста.</source>
        <translation>The text of page %1 could not be recognised; it was saved without text.</translation>
    </message>
    <message>
        <source>Текст страниц %1 не удалось распознать; они сохранены без текста.</source>
        <translation>The text of pages %1 could not be recognised; they were saved without text.</translation>
    </message>
    <message>
        <source>Страницу %1 этого сканирования не удалось сохранить в кэш: %2.</source>
        <translation>Page %1 of this scan could not be stored in the cache: %2.</translation>
    </message>
    <message>
        <source>Страницы %1 этого сканирования не удалось сохранить в кэш: %2.</source>
        <translation>Pages %1 of this scan could not be stored in the cache: %2.</translation>
    </message>
    <message>
        <source>Найдены несохранённые страницы прошлого сеанса (%1). Открыть их в окне PDF?</source>
        <translation>Unsaved pages of the last session were found (%1). Open them in a PDF window?</translation>
    </message>
    <message>
        <source>Удалить несохранённые страницы прошлого сеанса (%1)?</source>
        <translation>Delete the unsaved pages of the last session (%1)?</translation>
    </message>
    <message>
        <source>Удалены страницы прошлого сеанса, записанные в кэш не полностью (%1).</source>
        <translation>Pages of the last session that were not fully written to the cache were deleted (%1).</translation>
    </message>
    <message>
        <source>Не найдены в кэше страницы прошлого сеанса (%1).</source>
        <translation>Pages of the last session were not found in the cache (%1).</translation>
    </message>
    <message>
        <source>Страницу %1 прошлого сеанса не удалось прочитать из кэша.</source>
        <translation>Page %1 of the last session could not be read from the cache.</translation>
    </message>
    <message>
        <source>Страницы %1 прошлого сеанса не удалось прочитать из кэша.</source>
        <translation>Pages %1 of the last session could not be read from the cache.</translation>
    </message>
    <message>
        <source>Пропущена пустая страница этого сканирования: %1.</source>
        <translation>A blank page of this scan was left out: %1.</translation>
    </message>
    <message>
        <source>Пропущены пустые страницы этого сканирования (%1): %2.</source>
        <translation>Blank pages of this scan were left out (%1): %2.</translation>
    </message>
</context>
<context>
    <name>PageRecognizer</name>
    <message>
        <source>нет языка распознавания «%1» (языки пишутся так: rus+eng)</source>
        <translation>there is no recognition language &quot;%1&quot; (languages are written as rus+eng)</translation>
    </message>
    <message>
        <source>нет данных распознавания языка %1 в %2: установите пакет Debian %3</source>
        <translation>there are no recognition data for the language %1 in %2: install the Debian package %3</translation>
    </message>
</context>
<context>
    <name>PdfExport</name>
    <message>
        <source>ошибка при записи документа</source>
        <translation>error while writing the document</translation>
    </message>
    <message>
        <source>ошибка при записи документа (%1)</source>
        <translation>error while writing the document (%1)</translation>
    </message>
    <message>
        <source>ни одна страница не найдена в кэше</source>
        <translation>no page was found in the cache</translation>
    </message>
    <message>
        <source>Не удалось сохранить файл PDF: %1.</source>
        <translation>The PDF file could not be saved: %1.</translation>
    </message>
</context>
<context>
    <name>ResizePlan</name>
    <message>
        <source>Страница не сохранена: размер изображения %1 x %2 пикселей недопустим, ширина и высота должны быть не меньше 1 пикселя.</source>
        <translation>The page was not saved: an image size of %1 x %2 pixels is not allowed, the width and the height must be at least 1 pixel.</translation>
    </message>
</context>
<context>
    <name>SaneSource</name>
    <message>
        <source>операция не поддерживается</source>
        <translation>operation not supported</translation>
    </message>
    <message>
        <source>код %1</source>
        <translation>code %1</translation>
    </message>
    <message>
        <source>Сканирование отменено.</source>
        <translation>The scan was cancelled.</translation>
    </message>
    <message>
        <source>Сканер занят. Дождитесь окончания текущей работы или закройте другую программу, которая с ним работает, и повторите.</source>
        <translation>The scanner is busy. Wait until the current job ends or close the other program that uses it, and try again.</translation>
    </message>
    <message>
        <source>В сканере застряла бумага. Извлеките её и повторите сканирование.</source>
        <translation>Paper is jammed in the scanner. Remove it and scan again.</translation>
    </message>
    <message>
        <source>В автоподатчике нет бумаги. Вложите листы и повторите сканирование.</source>
        <translation>The document feeder has no paper. Put the sheets in and scan again.</translation>
    </message>
    <message>
        <source>Крышка сканера открыта. Закройте её и повторите сканирование.</source>
        <translation>The scanner&apos;s cover is open. Close it and scan again.</translation>
    </message>
    <message>
        <source>Не хватает памяти для сканирования.</source>
        <translation>Not enough memory for the scan.</translation>
    </message>
    <message>
        <source>Нет прав на работу со сканером. Обратитесь к администратору.</source>
        <translation>No permission to use the scanner. Ask your administrator.</translation>
    </message>
    <message>
        <source>Сканер не найден. Проверьте, что он включён и подключён.</source>
        <translation>The scanner was not found. Check that it is switched on and connected.</translation>
    </message>
    <message>
        <source>Сканер не принял настройки сканирования.</source>
        <translation>The scanner did not accept the scan settings.</translation>
    </message>
    <message>
        <source>Связь со сканером прервалась во время сканирования. Проверьте, что он включён и подключён.</source>
        <translation>The connection to the scanner was lost during the scan. Check that it is switched on and connected.</translation>
    </message>
    <message>
        <source>Ошибка связи со сканером. Проверьте, что он включён и подключён.</source>
        <translation>Error communicating with the scanner. Check that it is switched on and connected.</translation>
    </message>
    <message>
        <source>Сканер сообщил об ошибке: %1.</source>
        <translation>The scanner reported an error: %1.</translation>
    </message>
    <message>
        <source>Сканер не отвечает. Сканирование прервано. Проверьте, что он включён и подключён.</source>
        <translation>The scanner does not answer. The scan was stopped. Check that it is switched on and connected.</translation>
    </message>
    <message>
        <source>Драйвер сканера завершился с ошибкой. Сканирование прервано. Повторите сканирование; если ошибка повторится, выключите и включите сканер.</source>
        <translation>The scanner&apos;s driver ended with an error. The scan was stopped. Scan again; if the error comes back, switch the scanner off and on.</translation>
    </message>
    <message>
        <source>Отмена</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Сканер не отвечает. Сканирование будет прервано через %1 с.</source>
        <translation>The scanner does not answer. The scan will be stopped in %1 s.</translation>
    </message>
    <message>
        <source>Отмена сканирования...</source>
        <translation>Cancelling the scan...</translation>
    </message>
    <message>
        <source>Подключение к сканеру...</source>
        <translation>Connecting to the scanner...</translation>
    </message>
    <message>
        <source>Не удалось сохранить настройки сканера в файле %1.</source>
        <translation>The scanner&apos;s settings could not be saved in the file %1.</translation>
    </message>
    <message>
        <source>Просмотр...</source>
        <translation>Preview...</translation>
    </message>
    <message>
        <source>Сканирование страницы %1...</source>
        <translation>Scanning page %1...</translation>
    </message>
    <message>
        <source>Сканирование...</source>
        <translation>Scanning...</translation>
    </message>
    <message>
        <source>Нажмите «Просмотр», чтобы увидеть всю область сканирования</source>
        <translation>Press “Preview” to see the whole scan area</translation>
    </message>
    <message>
        <source>Чёрно-белый</source>
        <translation>Black and white</translation>
    </message>
    <message>
        <source>Оттенки серого</source>
        <translation>Greyscale</translation>
    </message>
    <message>
        <source>Цветной</source>
        <translation>Colour</translation>
    </message>
    <message>
        <source>Источник</source>
        <translation>Source</translation>
    </message>
    <message>
        <source>Режим</source>
        <translation>Mode</translation>
    </message>
    <message>
        <source>Разрешение</source>
        <translation>Resolution</translation>
    </message>
    <message>
        <source>Размер</source>
        <translation>Size</translation>
    </message>
    <message>
        <source>Просмотр</source>
        <translation>Preview</translation>
    </message>
    <message>
        <source>Сканировать</source>
        <translation>Scan</translation>
    </message>
    <message>
        <source>Закрыть</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>Автоподатчик, с двух сторон</source>
        <translation>Document feeder, both sides</translation>
    </message>
    <message>
        <source>Автоподатчик, обратная сторона</source>
        <translation>Document feeder, back side</translation>
    </message>
    <message>
        <source>Автоподатчик</source>
        <translation>Document feeder</translation>
    </message>
    <message>
        <source>Планшет</source>
        <translation>Flatbed</translation>
    </message>
    <message>
        <source>Слайд-адаптер (%1)</source>
        <translation>Slide adapter (%1)</translation>
    </message>
    <message>
        <source>A4 (210 × 297 мм)</source>
        <translation>A4 (210 × 297 mm)</translation>
    </message>
    <message>
        <source>A5 (148 × 210 мм)</source>
        <translation>A5 (148 × 210 mm)</translation>
    </message>
    <message>
        <source>Letter (216 × 279 мм)</source>
        <translation>Letter (216 × 279 mm)</translation>
    </message>
    <message>
        <source>Legal (216 × 356 мм)</source>
        <translation>Legal (216 × 356 mm)</translation>
    </message>
    <message>
        <source>Вся область сканирования</source>
        <translation>The whole scan area</translation>
    </message>
    <message>
        <source>источник</source>
        <translation>source</translation>
    </message>
    <message>
        <source>режим</source>
        <translation>mode</translation>
    </message>
    <message>
        <source>разрешение</source>
        <translation>resolution</translation>
    </message>
    <message>
        <source>размер</source>
        <translation>size</translation>
    </message>
    <message>
        <source>Сканер не принял настройки (%1); ничего не отсканировано.</source>
        <translation>The scanner did not accept the settings (%1); nothing was scanned.</translation>
    </message>
</context>
<context>
    <name>SavedPagesNote</name>
    <message>
        <source>Сохранено страниц: %1 — </source>
        <translation>Pages saved: %1 — </translation>
    </message>
</context>
<context>
    <name>Settings</name>
    <message>
        <source>МБ</source>
        <translation>MB</translation>
    </message>
    <message>
        <source>,</source>
        <translation>.</translation>
    </message>
    <message>
        <source>Файл настроек %1 слишком велик (%2, допустимо до %3) и пропущен: действуют настройки по умолчанию, а сам файл не изменяется.</source>
        <translation>The settings file %1 is too large (%2, at most %3 is allowed) and was passed over: the default settings apply, and the file itself is not changed.</translation>
    </message>
    <message>
        <source>Файл настроек %1 не является обычным файлом и пропущен: действуют настройки по умолчанию.</source>
        <translation>The settings file %1 is not a regular file and was passed over: the default settings apply.</translation>
    </message>
</context>
<context>
    <name>ShellListView</name>
    <message>
        <source>Путь не найден: &quot;%1&quot;</source>
        <translation>Path not found: &quot;%1&quot;</translation>
    </message>
    <message>
        <source>Имя</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Размер</source>
        <translation>Size</translation>
    </message>
    <message>
        <source>Тип</source>
        <translation>Type</translation>
    </message>
    <message>
        <source>Изменён</source>
        <translation>Modified</translation>
    </message>
    <message>
        <source>Имя папки не может содержать символ &quot;/&quot;.</source>
        <translation>A folder name cannot contain the character &quot;/&quot;.</translation>
    </message>
    <message>
        <source>Папка &quot;%1&quot; уже существует.</source>
        <translation>The folder &quot;%1&quot; already exists.</translation>
    </message>
    <message>
        <source>Нет доступа к папке &quot;%1&quot;.</source>
        <translation>No access to the folder &quot;%1&quot;.</translation>
    </message>
    <message>
        <source>Не удалось переименовать &quot;%1&quot;: %2</source>
        <translation>&quot;%1&quot; could not be renamed: %2</translation>
    </message>
    <message>
        <source>Папка</source>
        <translation>Folder</translation>
    </message>
</context>
<context>
    <name>SourceSelection</name>
    <message>
        <source>Выбор источника</source>
        <translation>Select Source</translation>
    </message>
    <message>
        <source>Источники:</source>
        <translation>Sources:</translation>
    </message>
    <message>
        <source>Выбрать</source>
        <translation>Select</translation>
    </message>
    <message>
        <source>Отмена</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Поиск сканеров…</source>
        <translation>Looking for scanners…</translation>
    </message>
    <message>
        <source>Выбранный источник не сохранён. %1</source>
        <translation>The chosen source was not saved. %1</translation>
    </message>
</context>
<context>
    <name>TForm1</name>
    <message>
        <source>Справку не удалось открыть: не найдена программа для просмотра страниц HTML. Файл справки: %1.</source>
        <translation>The help could not be opened: no program for viewing HTML pages was found. The help file: %1.</translation>
    </message>
    <message>
        <source>К имени файла прибавляется порядковый номер</source>
        <translation>A running number is added to the file name</translation>
    </message>
    <message>
        <source>Внимание! Автоматическое сохранение!</source>
        <translation>Attention! Automatic saving!</translation>
    </message>
    <message>
        <source>Выбрать сканер</source>
        <translation>Select scanner</translation>
    </message>
    <message>
        <source>Сканировать</source>
        <translation>Scan</translation>
    </message>
    <message>
        <source>Сканировать в PDF</source>
        <translation>Scan to PDF</translation>
    </message>
    <message>
        <source>Справка (F1)</source>
        <translation>Help (F1)</translation>
    </message>
    <message>
        <source>Справка</source>
        <translation>Help</translation>
    </message>
    <message>
        <source>Сканировать в файлы JPEG (Ctrl+Enter)</source>
        <translation>Scan to JPEG files (Ctrl+Enter)</translation>
    </message>
    <message>
        <source>Открыть окно сканирования в PDF (Ctrl+P)</source>
        <translation>Open the scan to PDF window (Ctrl+P)</translation>
    </message>
    <message>
        <source>Размер изображения</source>
        <translation>Image size</translation>
    </message>
    <message>
        <source>Привести к</source>
        <translation>Resize to</translation>
    </message>
    <message>
        <source>Пропорционально</source>
        <translation>Proportionally</translation>
    </message>
    <message>
        <source>ширине</source>
        <translation>width</translation>
    </message>
    <message>
        <source>высоте</source>
        <translation>height</translation>
    </message>
    <message>
        <source>Качество изображения</source>
        <translation>Image quality</translation>
    </message>
    <message>
        <source>Не показывать окно сканера</source>
        <translation>Do not show the scanner&apos;s window</translation>
    </message>
    <message>
        <source>Автоматическое сохранение</source>
        <translation>Automatic saving</translation>
    </message>
    <message>
        <source>Имя файла:</source>
        <translation>File name:</translation>
    </message>
    <message>
        <source>Куда:</source>
        <translation>To:</translation>
    </message>
    <message>
        <source>Velorin: сканирование документов</source>
        <translation>Velorin: document scanning</translation>
    </message>
    <message>
        <source>Файл справки не найден.</source>
        <translation>The help file was not found.</translation>
    </message>
    <message>
        <source>Внимание</source>
        <translation>Attention</translation>
    </message>
    <message>
        <source>Выбран: %1</source>
        <translation>Chosen: %1</translation>
    </message>
    <message>
        <source>Поиск сканеров…</source>
        <translation>Looking for scanners…</translation>
    </message>
</context>
<context>
    <name>TOFDFRM</name>
    <message>
        <source>Новая папка</source>
        <translation>New folder</translation>
    </message>
    <message>
        <source>Не удалось создать папку в &quot;%1&quot;</source>
        <translation>A folder could not be created in &quot;%1&quot;</translation>
    </message>
    <message>
        <source>Открыть каталог</source>
        <translation>Open folder</translation>
    </message>
    <message>
        <source>Рабочий стол</source>
        <translation>Desktop</translation>
    </message>
    <message>
        <source>Компьютер</source>
        <translation>Computer</translation>
    </message>
    <message>
        <source>Папка:</source>
        <translation>Folder:</translation>
    </message>
    <message>
        <source>Вверх на один уровень</source>
        <translation>Up one level</translation>
    </message>
    <message>
        <source>Создать новую папку</source>
        <translation>Create a new folder</translation>
    </message>
    <message>
        <source>Вид</source>
        <translation>View</translation>
    </message>
    <message>
        <source>Имя папки:</source>
        <translation>Name:</translation>
    </message>
    <message>
        <source>Выбрать</source>
        <translation>Select</translation>
    </message>
    <message>
        <source>Обычные значки</source>
        <translation>Icons</translation>
    </message>
    <message>
        <source>Список</source>
        <translation>List</translation>
    </message>
    <message>
        <source>Таблица</source>
        <translation>Details</translation>
    </message>
    <message>
        <source>Выберете нужный каталог!</source>
        <translation>Choose the folder you need!</translation>
    </message>
    <message>
        <source>Каталог не выбран!</source>
        <translation>No folder chosen!</translation>
    </message>
</context>
<context>
    <name>TPageViewer</name>
    <message>
        <source>По размеру окна</source>
        <translation>Fit to window</translation>
    </message>
    <message>
        <source>Уменьшить (-)</source>
        <translation>Zoom out (-)</translation>
    </message>
    <message>
        <source>Увеличить (+)</source>
        <translation>Zoom in (+)</translation>
    </message>
    <message>
        <source>Вся страница в окне (0)</source>
        <translation>Whole page in the window (0)</translation>
    </message>
    <message>
        <source>Точка страницы на точку экрана (1)</source>
        <translation>One page pixel to one screen pixel (1)</translation>
    </message>
    <message>
        <source>Страница %1 из %2</source>
        <translation>Page %1 of %2</translation>
    </message>
</context>
<context>
    <name>TPdfFrm</name>
    <message>
        <source>файл не найден</source>
        <translation>file not found</translation>
    </message>
    <message>
        <source>это не изображение JPEG, PNG, TIFF или BMP</source>
        <translation>this is not a JPEG, PNG, TIFF or BMP image</translation>
    </message>
    <message>
        <source>файл повреждён</source>
        <translation>the file is damaged</translation>
    </message>
    <message>
        <source>ошибка чтения файла</source>
        <translation>error reading the file</translation>
    </message>
    <message>
        <source>файл не удалось прочитать</source>
        <translation>the file could not be read</translation>
    </message>
    <message>
        <source>Изображения (JPEG, PNG, TIFF, BMP)</source>
        <translation>Images (JPEG, PNG, TIFF, BMP)</translation>
    </message>
    <message>
        <source>Файл «%1» не добавлен: %2.</source>
        <translation>The file “%1” was not added: %2.</translation>
    </message>
    <message>
        <source>изображение слишком велико для памяти</source>
        <translation>the image is too large for the memory</translation>
    </message>
    <message>
        <source>его не удалось сохранить в кэш (%1)</source>
        <translation>it could not be stored in the cache (%1)</translation>
    </message>
    <message>
        <source>Закрыть окно? Несохранённые страницы (%1) будут удалены.</source>
        <translation>Close the window? The unsaved pages (%1) will be deleted.</translation>
    </message>
    <message>
        <source>Идёт сканирование: окно можно закрыть, когда страницы будут получены.</source>
        <translation>A scan is running: the window can be closed once the pages have arrived.</translation>
    </message>
    <message>
        <source>Сканирование в PDF</source>
        <translation>Scan to PDF</translation>
    </message>
    <message>
        <source> — страниц: %1</source>
        <translation> — pages: %1</translation>
    </message>
    <message>
        <source>Сканировать новую страницу</source>
        <translation>Scan a new page</translation>
    </message>
    <message>
        <source>Удалить страницу</source>
        <translation>Delete the page</translation>
    </message>
    <message>
        <source>Переместить выше</source>
        <translation>Move up</translation>
    </message>
    <message>
        <source>Переместить ниже</source>
        <translation>Move down</translation>
    </message>
    <message>
        <source>Вращать 180</source>
        <translation>Rotate 180</translation>
    </message>
    <message>
        <source>Повернуть влево</source>
        <translation>Turn left</translation>
    </message>
    <message>
        <source>Повернуть вправо</source>
        <translation>Turn right</translation>
    </message>
    <message>
        <source>Добавить изображения из файлов</source>
        <translation>Add images from files</translation>
    </message>
    <message>
        <source>Распознать
текст</source>
        <translation>Recognise
text</translation>
    </message>
    <message>
        <source>Распознать текст</source>
        <translation>Recognise text</translation>
    </message>
    <message>
        <source>Сохранить</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>Нет страниц для сохранения: сначала отсканируйте их.</source>
        <translation>No pages to save: scan them first.</translation>
    </message>
    <message>
        <source>Текст не может быть распознан: %1</source>
        <translation>The text cannot be recognised: %1</translation>
    </message>
    <message>
        <source>Скан %1</source>
        <translation>Scan %1</translation>
    </message>
    <message>
        <source>Страницы</source>
        <translation>Pages</translation>
    </message>
    <message>
        <source>Что делать со страницами при сканировании</source>
        <translation>What to do with the pages as they are scanned</translation>
    </message>
    <message>
        <source>Выпрямлять страницы</source>
        <translation>Straighten the pages</translation>
    </message>
    <message>
        <source>Поворачивать страницы, отсканированные с перекосом</source>
        <translation>Turn the pages scanned askew straight</translation>
    </message>
    <message>
        <source>Пропускать пустые страницы</source>
        <translation>Leave out blank pages</translation>
    </message>
</context>
<context>
    <name>TWAIN</name>
    <message>
        <source>Unable to create proxy window</source>
        <translation>Unable to create proxy window</translation>
    </message>
    <message>
        <source>Unable to open Source Manager (TWAIN_32.DLL)</source>
        <translation>Unable to open Source Manager (TWAIN_32.DLL)</translation>
    </message>
    <message>
        <source>Unable to open default Data Source.</source>
        <translation>Unable to open default Data Source.</translation>
    </message>
    <message>
        <source>Failed to negotiate Pixel Type.</source>
        <translation>Failed to negotiate Pixel Type.</translation>
    </message>
    <message>
        <source>Failed to enable Data Source.</source>
        <translation>Failed to enable Data Source.</translation>
    </message>
    <message>
        <source>Attempt to set capability outside State 4.</source>
        <translation>Attempt to set capability outside State 4.</translation>
    </message>
    <message>
        <source>Insufficient Memory</source>
        <translation>Insufficient Memory</translation>
    </message>
    <message>
        <source>Attempt to get capability value below State 4.</source>
        <translation>Attempt to get capability value below State 4.</translation>
    </message>
    <message>
        <source>[no details available]</source>
        <translation>[no details available]</translation>
    </message>
    <message>
        <source>DAT_CAPABILITY/MSG_GET failed</source>
        <translation>DAT_CAPABILITY/MSG_GET failed</translation>
    </message>
    <message>
        <source>DAT_CAPABILITY/MSG_SET failed</source>
        <translation>DAT_CAPABILITY/MSG_SET failed</translation>
    </message>
    <message>
        <source>Source Manager operation failed</source>
        <translation>Source Manager operation failed</translation>
    </message>
    <message>
        <source>DataSource operation failed</source>
        <translation>DataSource operation failed</translation>
    </message>
    <message>
        <source>TWAIN session not in State 4 (Source Open)</source>
        <translation>TWAIN session not in State 4 (Source Open)</translation>
    </message>
    <message>
        <source>MSG_GET returned a NULL container handle</source>
        <translation>MSG_GET returned a NULL container handle</translation>
    </message>
    <message>
        <source>MSG_GET returned an invalid container handle</source>
        <translation>MSG_GET returned an invalid container handle</translation>
    </message>
    <message>
        <source>Returned container is not valid type</source>
        <translation>Returned container is not valid type</translation>
    </message>
    <message>
        <source>Returned container has invalid ItemType</source>
        <translation>Returned container has invalid ItemType</translation>
    </message>
    <message>
        <source>Returned container is empty</source>
        <translation>Returned container is empty</translation>
    </message>
    <message>
        <source>App and source found NO values in common</source>
        <translation>App and source found NO values in common</translation>
    </message>
    <message>
        <source>TWAIN Error</source>
        <translation>TWAIN Error</translation>
    </message>
    <message>
        <source>TWAIN_ReportLastError: an error occurred</source>
        <translation>TWAIN_ReportLastError: an error occurred</translation>
    </message>
    <message>
        <source>Непредвиденная ошибка</source>
        <translation>Unexpected error</translation>
    </message>
    <message>
        <source>Assertion failed</source>
        <translation>Assertion failed</translation>
    </message>
    <message>
        <source>The Source Manager did not close and cannot be read again</source>
        <translation>The Source Manager did not close and cannot be read again</translation>
    </message>
    <message>
        <source>The Source Manager did not close and no fresh copy can be made</source>
        <translation>The Source Manager did not close and no fresh copy can be made</translation>
    </message>
    <message>
        <source>The Source Manager did not close and its copy failed</source>
        <translation>The Source Manager did not close and its copy failed</translation>
    </message>
    <message>
        <source>The Source Manager did not close and a fresh copy cannot be loaded: %1</source>
        <translation>The Source Manager did not close and a fresh copy cannot be loaded: %1</translation>
    </message>
    <message>
        <source>Unable to load Source Manager (TWAIN_32.DLL)</source>
        <translation>Unable to load Source Manager (TWAIN_32.DLL)</translation>
    </message>
    <message>
        <source>TWAIN_SelectImageSource: window handle is invalid</source>
        <translation>TWAIN_SelectImageSource: window handle is invalid</translation>
    </message>
    <message>
        <source>TWAIN_SelectImageSource: Unable to create proxy window</source>
        <translation>TWAIN_SelectImageSource: Unable to create proxy window</translation>
    </message>
</context>
<context>
    <name>VirtualScanner</name>
    <message>
        <source>Оттенки серого</source>
        <translation>Greyscale</translation>
    </message>
    <message>
        <source>Чёрно-белый</source>
        <translation>Black and white</translation>
    </message>
    <message>
        <source>Цветной</source>
        <translation>Colour</translation>
    </message>
    <message>
        <source>Виртуальный сканер</source>
        <translation>Virtual scanner</translation>
    </message>
    <message>
        <source>Разрешение (точек на дюйм):</source>
        <translation>Resolution (dots per inch):</translation>
    </message>
    <message>
        <source>Режим:</source>
        <translation>Mode:</translation>
    </message>
    <message>
        <source>Страниц:</source>
        <translation>Pages:</translation>
    </message>
    <message>
        <source>Сканировать</source>
        <translation>Scan</translation>
    </message>
    <message>
        <source>Отмена</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Закрыть</source>
        <translation>Close</translation>
    </message>
</context>
<context>
    <name>velorin-scan</name>
    <message>
        <source>Справка: velorin-scan --help</source>
        <translation>Try velorin-scan --help.</translation>
    </message>
    <message>
        <source>не указана команда (sources, files или pdf)</source>
        <translation>no command given (sources, files or pdf)</translation>
    </message>
    <message>
        <source>неизвестная команда %1 (sources, files или pdf)</source>
        <translation>unknown command %1 (sources, files or pdf)</translation>
    </message>
    <message>
        <source>неизвестный параметр %1</source>
        <translation>unknown option %1</translation>
    </message>
    <message>
        <source>лишний аргумент %1</source>
        <translation>unexpected argument %1</translation>
    </message>
    <message>
        <source>%1: нужно указать %2</source>
        <translation>%1 needs %2</translation>
    </message>
    <message>
        <source>%1 не принимает значения</source>
        <translation>%1 takes no value</translation>
    </message>
    <message>
        <source>%1: нужно целое число, а не «%2»</source>
        <translation>%1 needs a whole number, not &quot;%2&quot;</translation>
    </message>
    <message>
        <source>%1: нужно целое число от 1, а не «%2»</source>
        <translation>%1 needs a whole number from 1, not &quot;%2&quot;</translation>
    </message>
    <message>
        <source>%1: допустимо %2, а не «%3»</source>
        <translation>%1 takes %2, not &quot;%3&quot;</translation>
    </message>
    <message>
        <source>%1 и %2 исключают друг друга</source>
        <translation>%1 and %2 exclude each other</translation>
    </message>
    <message>
        <source>--resolution: нужно число точек на дюйм больше 0, а не «%1»</source>
        <translation>--resolution needs dots per inch above 0, not &quot;%1&quot;</translation>
    </message>
    <message>
        <source>%1 %2: размер страницы должен быть от %3 до %4 точек</source>
        <translation>%1 %2: the page size must be %3 to %4 pixels</translation>
    </message>
    <message>
        <source>%1: только с командой %2</source>
        <translation>%1 goes with %2</translation>
    </message>
    <message>
        <source>%1: нужен и %2</source>
        <translation>%1 needs %2</translation>
    </message>
    <message>
        <source>--percent нельзя сочетать с --width или --height</source>
        <translation>--percent cannot be combined with --width or --height</translation>
    </message>
    <message>
        <source>%1 %2 принято как %3 (от %4 до %5)</source>
        <translation>%1 %2 taken as %3 (%4 to %5)</translation>
    </message>
    <message>
        <source>имя сканера</source>
        <translation>a scanner name</translation>
    </message>
    <message>
        <source>каталог</source>
        <translation>a folder</translation>
    </message>
    <message>
        <source>имя документа</source>
        <translation>a base name</translation>
    </message>
    <message>
        <source>имя файла</source>
        <translation>a file name</translation>
    </message>
    <message>
        <source>число</source>
        <translation>a number</translation>
    </message>
    <message>
        <source>значение</source>
        <translation>a value</translation>
    </message>
    <message>
        <source>языки, например rus+eng</source>
        <translation>languages such as rus+eng</translation>
    </message>
    <message>
        <source>каталог %1 недоступен: %2</source>
        <translation>the folder %1 cannot be reached: %2</translation>
    </message>
    <message>
        <source>%1 не каталог</source>
        <translation>%1 is not a folder</translation>
    </message>
    <message>
        <source>в каталог %1 нельзя записать: %2</source>
        <translation>the folder %1 cannot be written to: %2</translation>
    </message>
    <message>
        <source>файл %1 нельзя перезаписать: %2</source>
        <translation>the file %1 cannot be replaced: %2</translation>
    </message>
    <message>
        <source>%1 — каталог, а не имя файла</source>
        <translation>%1 is a folder, not a file name</translation>
    </message>
    <message>
        <source>для %1 не осталось свободного имени</source>
        <translation>no free name is left for %1</translation>
    </message>
    <message>
        <source>в шаблоне %1 неизвестное поле %2 (есть {n}, {n:04}, {date}, {time})</source>
        <translation>the pattern %1 has an unknown field %2 (there are {n}, {n:04}, {date}, {time})</translation>
    </message>
    <message>
        <source>--show-ui: нужен дисплей</source>
        <translation>--show-ui needs a display</translation>
    </message>
    <message>
        <source>сканера «%1» нет (список: velorin-scan sources)</source>
        <translation>no scanner is named &quot;%1&quot; (velorin-scan sources lists them)</translation>
    </message>
    <message>
        <source>не удалось открыть менеджер источников данных</source>
        <translation>the data source manager could not be opened</translation>
    </message>
    <message>
        <source>сканер по умолчанию не найден (подключите его или укажите другой через --source)</source>
        <translation>the default scanner was not found (connect it, or name another with --source)</translation>
    </message>
    <message>
        <source>%1: сканер этого не умеет; он предлагает %2</source>
        <translation>%1 is not offered by the scanner; it offers %2</translation>
    </message>
    <message>
        <source>%1: сканер этого не умеет и не называет ничего другого</source>
        <translation>%1 is not offered by the scanner, and it names nothing else</translation>
    </message>
    <message>
        <source>страница %1 (%2 x %3) -&gt; %4</source>
        <translation>page %1 (%2 x %3) -&gt; %4</translation>
    </message>
    <message>
        <source>страница %1 отсканирована (%2 x %3)</source>
        <translation>page %1 scanned (%2 x %3)</translation>
    </message>
    <message>
        <source>страницу %1 не удалось записать</source>
        <translation>page %1 could not be written</translation>
    </message>
    <message>
        <source>страница %1: текст не распознан; страница сохранена без текста</source>
        <translation>page %1: the text was not recognised; the page was saved without text</translation>
    </message>
    <message>
        <source>страница %1 пустая: пропущена</source>
        <translation>page %1 is blank: left out</translation>
    </message>
    <message>
        <source>пустых страниц пропущено: %1</source>
        <translation>blank pages left out: %1</translation>
    </message>
    <message>
        <source>все страницы пустые: файл PDF не записан</source>
        <translation>every page is blank: no PDF file was written</translation>
    </message>
    <message>
        <source>страниц записано: %1, файл %2</source>
        <translation>pages written: %1, file %2</translation>
    </message>
    <message>
        <source>страниц записано: %1, в стандартный вывод</source>
        <translation>pages written: %1, to standard output</translation>
    </message>
    <message>
        <source>ни одной страницы не отсканировано</source>
        <translation>no page was scanned</translation>
    </message>
    <message>
        <source>остановлено сигналом %1: сканирование прервано, отсканированные до него страницы сохранены</source>
        <translation>stopped by %1: the scan ended early; the pages scanned before it are kept</translation>
    </message>
    <message>
        <source>Положите следующую страницу: Enter — сканировать, q и Enter — закончить: </source>
        <translation>Put the next page in: Enter scans, q and Enter ends: </translation>
    </message>
    <message>
        <source>страница %1 пустая: разделяет файлы, в PDF не записана</source>
        <translation>page %1 is blank: it separates the files and is not written to the PDF</translation>
    </message>
    <message>
        <source>--area: нужно X,Y,W,H в миллиметрах, X и Y от 0, W и H больше 0, дробная часть через точку (--area 0,0,85.6,54), а не «%1»</source>
        <translation>--area needs X,Y,W,H in millimetres, X and Y from 0, W and H above 0, a point before the decimals (--area 0,0,85.6,54), not &quot;%1&quot;</translation>
    </message>
    <message>
        <source>площадь X,Y,W,H в миллиметрах</source>
        <translation>an area X,Y,W,H in millimetres</translation>
    </message>
    <message>
        <source>от %1 до %2 dpi</source>
        <translation>%1 to %2 dpi</translation>
    </message>
    <message>
        <source>от %1 до %2 dpi с шагом %3</source>
        <translation>%1 to %2 dpi in steps of %3</translation>
    </message>
    <message>
        <source>площадь %1 x %2 мм</source>
        <translation>an area of %1 x %2 mm</translation>
    </message>
    <message>
        <source>Запуск:
  velorin-scan sources [--json]
  velorin-scan --version
  (любая форма принимает и --lang ru|en: язык её строк)
  velorin-scan [ПАРАМЕТРЫ СКАНЕРА] files --dir КАТАЛОГ --name ИМЯ
               [--quality Q] [--percent P | --width W | --height H |
                --width W --height H] [--keep width|height]
  velorin-scan [ПАРАМЕТРЫ СКАНЕРА] pdf --out ФАЙЛ [--quality Q] [--compact]
               [--page-size a4|scan] [--split N] [--ocr [--ocr-languages L]]
               [--deskew] [--skip-blank] [--split-blank]
ПАРАМЕТРЫ СКАНЕРА: [--source ИМЯ] [--show-ui] [--quiet] [--mode color|gray|bw]
               [--resolution DPI] [--feeder | --flatbed | --duplex]
               [--paper A4|A5|Letter|Legal|max | --area X,Y,W,H]
               [--batch-count N] [--batch-prompt]

Сканирует пачку листов и сохраняет каждую страницу. Значение можно писать и через
знак равенства (--resolution=300); слова значений - любыми буквами (--paper a4).
  sources          список сканеров, сканер по умолчанию отмечен *
  --json           sources одним массивом JSON: имя каждого сканера, имя
                   устройства SANE, производитель, модель, тип и что он
                   предлагает (режимы, разрешения или их диапазон, источники,
                   площадь): velorin-scan sources --json | python3 -m json.tool
  files            по файлу JPEG на страницу: КАТАЛОГ/ИМЯ_1.jpg, КАТАЛОГ/ИМЯ_2.jpg...
                   (занятые номера пропускаются); с шаблоном в ИМЕНИ - по шаблону
  pdf              один файл PDF со страницей на каждую отсканированную
                   (ФАЙЛ.pdf, если ФАЙЛ не оканчивается на .pdf); --out - пишет PDF
                   в стандартный вывод: velorin-scan pdf --out - | lpr
  Шаблоны ИМЕНИ и ФАЙЛА: {n} номер, {n:04} номер из 4 цифр, {date} дата ГГГГ-ММ-ДД,
                   {time} время ЧЧ-ММ-СС; берётся первый свободный номер:
                   files --dir d --name &apos;счёт_{date}_{n:03}&apos;
  --split N        pdf: новый файл каждые N страниц; нужен шаблон с {n} в --out
                   или номер добавляется сам: --split 2 --out &apos;пачка_{n}.pdf&apos;
  --split-blank    pdf: пустой лист-разделитель заканчивает файл, следующая
                   страница начинает новый; сам лист в PDF не пишется:
                   --feeder --split-blank --out &apos;договор_{n}.pdf&apos;
  --compact        серые страницы - серым JPEG, чёрно-белые - 1-битными рисунками
                   (CCITT G4 или Flate); цветные - как есть
  --page-size S    a4: каждая страница A4 (по умолчанию); scan: размер страницы
                   такой, каким он отсканирован при его разрешении
  --ocr            распознать текст каждой страницы и положить его под рисунок,
                   чтобы в PDF можно было искать и копировать
  --ocr-languages L  языки распознавания через + (по умолчанию rus+eng); для
                   каждого нужен пакет Debian tesseract-ocr-ЯЗЫК
  --deskew         выпрямить каждую страницу, отсканированную с перекосом (до
                   7 градусов), прежде чем распознавать её текст
  --skip-blank     пропустить пустые страницы (лист, на котором разве что пыль);
                   каждая названа в стандартном потоке ошибок и посчитана в конце
  --source ИМЯ     сканировать названным сканером, а не сканером по умолчанию:
                   имя, как его печатает sources, или имя устройства SANE:
                   --source net:scanhost:test:0
  --show-ui        показать собственное окно сканера (нужен дисплей)
  --quiet          без строк о ходе работы
  --mode M         цвет (color), оттенки серого (gray или grey), чёрно-белый (bw)
  --resolution DPI разрешение сканирования, любое из диапазона сканера (его
                   называет sources --json): --resolution 300
  --feeder         брать листы из автоподатчика
  --flatbed        сканировать одну страницу со стекла
  --duplex         обе стороны каждого листа из автоподатчика, лицо, затем
                   оборот: velorin-scan --duplex pdf --out договор.pdf
  --paper P        бумага: A4, A5, Letter, Legal или max (вся площадь)
  --area X,Y,W,H   только часть площади: W x H мм от точки X, Y (мм от левого
                   верхнего угла), чек или карточка: --area 0,0,85.6,54;
                   не вместе с --paper и --show-ui
                   Без этих параметров действуют сохранённые настройки сканера;
                   то, чего сканер не умеет, - статус 2 и то, что он предлагает.
  --batch-count N  отсканировать N раз подряд (книга или пачка без автоподатчика):
                   --flatbed --batch-count 5
  --batch-prompt   перед каждой следующей страницей спросить в терминале:
                   Enter - сканировать, q и Enter - закончить
  --quality Q      качество JPEG, от 5 до 100 (по умолчанию 85)
  --percent P      уменьшить каждую страницу до P процентов, от 10 до 100
  --width W        ширина каждой страницы W точек, высота пропорционально
  --height H       высота каждой страницы H точек, ширина пропорционально
  --width W --height H   каждая страница ровно W x H точек, если только
  --keep width|height    не сохраняет пропорции, подгоняя по этой стороне
                   (W и H от 1 до 65500)

Статус выхода: 0 страницы сохранены; 1 ничего не отсканировано (отмена, ошибка
сканера или все страницы пустые при --skip-blank); 2 неверные аргументы или
настройки, или то, чего сканер не умеет; 3 файл не удалось записать; 4 страницы
сохранены, но хотя бы одна пришла повреждённой или не
пришла (каждая названа в стандартном потоке ошибок).
</source>
        <translation>Usage:
  velorin-scan sources [--json]
  velorin-scan --version
  (any form also takes --lang ru|en: the language of its lines)
  velorin-scan [SCANNER OPTIONS] files --dir DIR --name BASE
               [--quality Q] [--percent P | --width W | --height H |
                --width W --height H] [--keep width|height]
  velorin-scan [SCANNER OPTIONS] pdf --out FILE [--quality Q] [--compact]
               [--page-size a4|scan] [--split N] [--ocr [--ocr-languages L]]
               [--deskew] [--skip-blank] [--split-blank]
SCANNER OPTIONS: [--source NAME] [--show-ui] [--quiet] [--mode color|gray|bw]
               [--resolution DPI] [--feeder | --flatbed | --duplex]
               [--paper A4|A5|Letter|Legal|max | --area X,Y,W,H]
               [--batch-count N] [--batch-prompt]

Scans a batch of sheets and saves every page. A value may also follow an equals
sign (--resolution=300); value words in any letter case (--paper a4).
  sources          list the scanners, the default one marked with *
  --json           sources as one JSON array: each scanner&apos;s name, its SANE
                   device name, maker, model, type and what it offers
                   (modes, resolutions or their range, sources,
                   area): velorin-scan sources --json | python3 -m json.tool
  files            one JPEG file per page: DIR/BASE_1.jpg, DIR/BASE_2.jpg...
                   (numbers already taken are skipped); a BASE with a pattern names by it
  pdf              one PDF file with a page per scanned page
                   (FILE.pdf when FILE does not end in .pdf); --out - writes the PDF
                   to standard output: velorin-scan pdf --out - | lpr
  Patterns of BASE and FILE: {n} number, {n:04} number of 4 digits, {date} date YYYY-MM-DD,
                   {time} time HH-MM-SS; the first free number is taken:
                   files --dir d --name &apos;invoice_{date}_{n:03}&apos;
  --split N        pdf: a new file every N pages; needs a pattern with {n} in --out,
                   or the number is added: --split 2 --out &apos;batch_{n}.pdf&apos;
  --split-blank    pdf: a blank separator sheet ends a file and the next page
                   starts another; the sheet itself is not written:
                   --feeder --split-blank --out &apos;contract_{n}.pdf&apos;
  --compact        grey pages as grey JPEG, black-and-white pages as 1-bit images
                   (CCITT G4 or Flate); colour pages as they are
  --page-size S    a4: every page A4 (default); scan: each page the size
                   it was scanned at its resolution
  --ocr            recognise the text of every page and put it under the image,
                   so the PDF can be searched and copied from
  --ocr-languages L  the languages to recognise, joined by + (default rus+eng); each
                   needs its Debian package tesseract-ocr-LANG
  --deskew         straighten every page scanned askew (up to
                   7 degrees) before its text is recognised
  --skip-blank     leave out blank pages (a sheet with dust at most);
                   each is named on standard error and counted at the end
  --source NAME    scan from the named scanner instead of the default one:
                   the name as sources prints it, or the SANE device name:
                   --source net:scanhost:test:0
  --show-ui        show the scanner&apos;s own window (needs a display)
  --quiet          no progress lines
  --mode M         colour (color), shades of grey (gray or grey), black and white (bw)
  --resolution DPI the scan&apos;s resolution, any of the scanner&apos;s range (sources
                   --json names it): --resolution 300
  --feeder         take the sheets from the document feeder
  --flatbed        scan one page from the glass
  --duplex         both sides of every sheet from the feeder, front, then
                   back: velorin-scan --duplex pdf --out contract.pdf
  --paper P        the paper: A4, A5, Letter, Legal or max (the whole area)
  --area X,Y,W,H   only a part of the area: W x H mm from the point X, Y (mm from the top
                   left corner), a receipt or a card: --area 0,0,85.6,54;
                   not with --paper or --show-ui
                   Without these the scanner&apos;s stored settings hold;
                   one the scanner cannot do ends with status 2 and what it offers.
  --batch-count N  scan N times in a row (a book, or a pile without a feeder):
                   --flatbed --batch-count 5
  --batch-prompt   ask on the terminal before each further page:
                   Enter scans, q and Enter ends
  --quality Q      JPEG quality, 5 to 100 (default 85)
  --percent P      shrink every page to P per cent, 10 to 100
  --width W        make every page W pixels wide, the height in proportion
  --height H       make every page H pixels high, the width in proportion
  --width W --height H   make every page exactly W x H pixels, unless
  --keep width|height    keeps the proportions, fitted to that side
                   (W and H from 1 to 65500)

Exit status: 0 pages saved; 1 nothing scanned (cancelled, a scanner error
or every page blank with --skip-blank); 2 wrong arguments or
settings, or what the scanner cannot do; 3 a file could not be written; 4 pages
saved, but at least one came damaged or did not
arrive (each is named on standard error).
</translation>
    </message>
</context>
</TS>
