<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru_RU" sourcelanguage="ru_RU">
<context>
    <name>AcquiredPages</name>
    <message>
        <source>Сканер занят: идёт другое сканирование.</source>
        <translation>Сканер занят: идёт другое сканирование.</translation>
    </message>
    <message>
        <source>Страница %1 получена от сканера повреждённой и не сохранена.</source>
        <translation>Страница %1 получена от сканера повреждённой и не сохранена.</translation>
    </message>
    <message>
        <source>Страница %1 не получена: сканер сообщил об ошибке передачи.</source>
        <translation>Страница %1 не получена: сканер сообщил об ошибке передачи.</translation>
    </message>
    <message>
        <source>Страница %1 слишком велика для памяти и не сохранена.</source>
        <translation>Страница %1 слишком велика для памяти и не сохранена.</translation>
    </message>
    <message>
        <source>Страница %1 не сохранена из-за ошибки.</source>
        <translation>Страница %1 не сохранена из-за ошибки.</translation>
    </message>
    <message>
        <source>Страница %1 не сохранена: %2</source>
        <translation>Страница %1 не сохранена: %2</translation>
    </message>
    <message>
        <source>После страницы %1 сканер не завершил передачу: остальные страницы пакета не получены.</source>
        <translation>После страницы %1 сканер не завершил передачу: остальные страницы пакета не получены.</translation>
    </message>
    <message>
        <source>После страницы %1 пакет остановлен: за одно сканирование принимается не больше 999 страниц, остальные листы не отсканированы.</source>
        <translation>После страницы %1 пакет остановлен: за одно сканирование принимается не больше 999 страниц, остальные листы не отсканированы.</translation>
    </message>
    <message>
        <source>Страница %1 отменена на сканере.</source>
        <translation>Страница %1 отменена на сканере.</translation>
    </message>
</context>
<context>
    <name>AutoSaveChecks</name>
    <message>
        <source>Введите каталог!</source>
        <translation>Введите каталог!</translation>
    </message>
    <message>
        <source>Введите имя документа(ов)!</source>
        <translation>Введите имя документа(ов)!</translation>
    </message>
    <message>
        <source>Внимание</source>
        <translation>Внимание</translation>
    </message>
    <message>
        <source>В имени файла не должно быть символов: %1</source>
        <translation>В имени файла не должно быть символов: %1</translation>
    </message>
    <message>
        <source>Каталог %1 не существует.</source>
        <translation>Каталог %1 не существует.</translation>
    </message>
    <message>
        <source>папка удалена или перемещена.</source>
        <translation>папка удалена или перемещена.</translation>
    </message>
    <message>
        <source>Папка %1 больше недоступна: её удалили или переместили во время сканирования.</source>
        <translation>Папка %1 больше недоступна: её удалили или переместили во время сканирования.</translation>
    </message>
</context>
<context>
    <name>Bitmap</name>
    <message>
        <source>Неверный размер рисунка</source>
        <translation>Неверный размер рисунка</translation>
    </message>
    <message>
        <source>Рисунок слишком велик</source>
        <translation>Рисунок слишком велик</translation>
    </message>
    <message>
        <source>Недостаточно памяти для рисунка</source>
        <translation>Недостаточно памяти для рисунка</translation>
    </message>
    <message>
        <source>Номер строки рисунка вне его размеров</source>
        <translation>Номер строки рисунка вне его размеров</translation>
    </message>
    <message>
        <source>Неверный рисунок BMP: %1</source>
        <translation>Неверный рисунок BMP: %1</translation>
    </message>
    <message>
        <source>неподдерживаемое сжатие</source>
        <translation>неподдерживаемое сжатие</translation>
    </message>
    <message>
        <source>неподдерживаемые цветовые маски</source>
        <translation>неподдерживаемые цветовые маски</translation>
    </message>
    <message>
        <source>неподдерживаемое число бит на точку</source>
        <translation>неподдерживаемое число бит на точку</translation>
    </message>
    <message>
        <source>Не удалось прочитать рисунок из файла %1. %2.</source>
        <translation>Не удалось прочитать рисунок из файла %1. %2.</translation>
    </message>
    <message>
        <source>данные не читаются</source>
        <translation>данные не читаются</translation>
    </message>
    <message>
        <source>файл обрезан</source>
        <translation>файл обрезан</translation>
    </message>
    <message>
        <source>это не файл BMP</source>
        <translation>это не файл BMP</translation>
    </message>
    <message>
        <source>неподдерживаемый заголовок</source>
        <translation>неподдерживаемый заголовок</translation>
    </message>
    <message>
        <source>неверные размеры</source>
        <translation>неверные размеры</translation>
    </message>
    <message>
        <source>неверное число цветов</source>
        <translation>неверное число цветов</translation>
    </message>
    <message>
        <source>неверное смещение точек</source>
        <translation>неверное смещение точек</translation>
    </message>
    <message>
        <source>данные точек обрезаны</source>
        <translation>данные точек обрезаны</translation>
    </message>
    <message>
        <source>Рисунок слишком велик для файла BMP</source>
        <translation>Рисунок слишком велик для файла BMP</translation>
    </message>
</context>
<context>
    <name>Dialogs</name>
    <message>
        <source>Да</source>
        <translation>Да</translation>
    </message>
    <message>
        <source>Нет</source>
        <translation>Нет</translation>
    </message>
    <message>
        <source>Папка</source>
        <translation>Папка</translation>
    </message>
    <message>
        <source>Недостаточно памяти.</source>
        <translation>Недостаточно памяти.</translation>
    </message>
    <message>
        <source>Ошибка</source>
        <translation>Ошибка</translation>
    </message>
</context>
<context>
    <name>Files</name>
    <message>
        <source>Не удалось сохранить настройки в файл %1</source>
        <translation>Не удалось сохранить настройки в файл %1</translation>
    </message>
    <message>
        <source>нет места на диске</source>
        <translation>нет места на диске</translation>
    </message>
    <message>
        <source>превышена дисковая квота</source>
        <translation>превышена дисковая квота</translation>
    </message>
    <message>
        <source>нет доступа к файлу</source>
        <translation>нет доступа к файлу</translation>
    </message>
    <message>
        <source>диск доступен только для чтения</source>
        <translation>диск доступен только для чтения</translation>
    </message>
    <message>
        <source>папка для файла не найдена</source>
        <translation>папка для файла не найдена</translation>
    </message>
    <message>
        <source>под этим именем уже есть папка</source>
        <translation>под этим именем уже есть папка</translation>
    </message>
    <message>
        <source>слишком длинное имя файла</source>
        <translation>слишком длинное имя файла</translation>
    </message>
    <message>
        <source>файл слишком велик</source>
        <translation>файл слишком велик</translation>
    </message>
    <message>
        <source>ошибка ввода-вывода</source>
        <translation>ошибка ввода-вывода</translation>
    </message>
    <message>
        <source>файл занят другой программой</source>
        <translation>файл занят другой программой</translation>
    </message>
    <message>
        <source>файл занят</source>
        <translation>файл занят</translation>
    </message>
    <message>
        <source>открыто слишком много файлов</source>
        <translation>открыто слишком много файлов</translation>
    </message>
    <message>
        <source>недостаточно памяти</source>
        <translation>недостаточно памяти</translation>
    </message>
    <message>
        <source>слишком много символических ссылок в пути</source>
        <translation>слишком много символических ссылок в пути</translation>
    </message>
    <message>
        <source>недопустимое значение</source>
        <translation>недопустимое значение</translation>
    </message>
    <message>
        <source>файл уже существует</source>
        <translation>файл уже существует</translation>
    </message>
    <message>
        <source>это не обычный файл</source>
        <translation>это не обычный файл</translation>
    </message>
    <message>
        <source>системная ошибка %1</source>
        <translation>системная ошибка %1</translation>
    </message>
    <message>
        <source>«%1»</source>
        <translation>«%1»</translation>
    </message>
    <message>
        <source>Не удалось записать файл %1</source>
        <translation>Не удалось записать файл %1</translation>
    </message>
    <message>
        <source>Не удалось создать файл %1</source>
        <translation>Не удалось создать файл %1</translation>
    </message>
    <message>
        <source>Не удалось открыть файл %1</source>
        <translation>Не удалось открыть файл %1</translation>
    </message>
    <message>
        <source>Не удалось прочитать файл %1</source>
        <translation>Не удалось прочитать файл %1</translation>
    </message>
    <message>
        <source>Недостаточно памяти для данных в памяти</source>
        <translation>Недостаточно памяти для данных в памяти</translation>
    </message>
    <message>
        <source>Ошибка чтения данных: данные кончились раньше времени</source>
        <translation>Ошибка чтения данных: данные кончились раньше времени</translation>
    </message>
    <message>
        <source>Ошибка записи данных</source>
        <translation>Ошибка записи данных</translation>
    </message>
</context>
<context>
    <name>PageMessages</name>
    <message>
        <source>Страницу %1 не удалось прочитать из кэша. Сохранить PDF без неё?</source>
        <translation>Страницу %1 не удалось прочитать из кэша. Сохранить PDF без неё?</translation>
    </message>
    <message>
        <source>Страницы %1 не удалось прочитать из кэша. Сохранить PDF без них?</source>
        <translation>Страницы %1 не удалось прочитать из кэша. Сохранить PDF без них?</translation>
    </message>
    <message>
        <source>страницу %1 не удалось прочитать из кэша</source>
        <translation>страницу %1 не удалось прочитать из кэша</translation>
    </message>
    <message>
        <source>страницы %1 не удалось прочитать из кэша</source>
        <translation>страницы %1 не удалось прочитать из кэша</translation>
    </message>
    <message>
        <source>Текст страницы %1 не удалось распознать; она сохранена без текста.</source>
        <translation>Текст страницы %1 не удалось распознать; она сохранена без текста.</translation>
    </message>
    <message>
        <source>Текст страниц %1 не удалось распознать; они сохранены без текста.</source>
        <translation>Текст страниц %1 не удалось распознать; они сохранены без текста.</translation>
    </message>
    <message>
        <source>Страницу %1 этого сканирования не удалось сохранить в кэш: %2.</source>
        <translation>Страницу %1 этого сканирования не удалось сохранить в кэш: %2.</translation>
    </message>
    <message>
        <source>Страницы %1 этого сканирования не удалось сохранить в кэш: %2.</source>
        <translation>Страницы %1 этого сканирования не удалось сохранить в кэш: %2.</translation>
    </message>
    <message>
        <source>Найдены несохранённые страницы прошлого сеанса (%1). Открыть их в окне PDF?</source>
        <translation>Найдены несохранённые страницы прошлого сеанса (%1). Открыть их в окне PDF?</translation>
    </message>
    <message>
        <source>Удалить несохранённые страницы прошлого сеанса (%1)?</source>
        <translation>Удалить несохранённые страницы прошлого сеанса (%1)?</translation>
    </message>
    <message>
        <source>Удалены страницы прошлого сеанса, записанные в кэш не полностью (%1).</source>
        <translation>Удалены страницы прошлого сеанса, записанные в кэш не полностью (%1).</translation>
    </message>
    <message>
        <source>Не найдены в кэше страницы прошлого сеанса (%1).</source>
        <translation>Не найдены в кэше страницы прошлого сеанса (%1).</translation>
    </message>
    <message>
        <source>Страницу %1 прошлого сеанса не удалось прочитать из кэша.</source>
        <translation>Страницу %1 прошлого сеанса не удалось прочитать из кэша.</translation>
    </message>
    <message>
        <source>Страницы %1 прошлого сеанса не удалось прочитать из кэша.</source>
        <translation>Страницы %1 прошлого сеанса не удалось прочитать из кэша.</translation>
    </message>
    <message>
        <source>Пропущена пустая страница этого сканирования: %1.</source>
        <translation>Пропущена пустая страница этого сканирования: %1.</translation>
    </message>
    <message>
        <source>Пропущены пустые страницы этого сканирования (%1): %2.</source>
        <translation>Пропущены пустые страницы этого сканирования (%1): %2.</translation>
    </message>
</context>
<context>
    <name>PageRecognizer</name>
    <message>
        <source>нет языка распознавания «%1» (языки пишутся так: rus+eng)</source>
        <translation>нет языка распознавания «%1» (языки пишутся так: rus+eng)</translation>
    </message>
    <message>
        <source>нет данных распознавания языка %1 в %2: установите пакет Debian %3</source>
        <translation>нет данных распознавания языка %1 в %2: установите пакет Debian %3</translation>
    </message>
</context>
<context>
    <name>PdfExport</name>
    <message>
        <source>ошибка при записи документа</source>
        <translation>ошибка при записи документа</translation>
    </message>
    <message>
        <source>ошибка при записи документа (%1)</source>
        <translation>ошибка при записи документа (%1)</translation>
    </message>
    <message>
        <source>ни одна страница не найдена в кэше</source>
        <translation>ни одна страница не найдена в кэше</translation>
    </message>
    <message>
        <source>Не удалось сохранить файл PDF: %1.</source>
        <translation>Не удалось сохранить файл PDF: %1.</translation>
    </message>
</context>
<context>
    <name>ResizePlan</name>
    <message>
        <source>Страница не сохранена: размер изображения %1 x %2 пикселей недопустим, ширина и высота должны быть не меньше 1 пикселя.</source>
        <translation>Страница не сохранена: размер изображения %1 x %2 пикселей недопустим, ширина и высота должны быть не меньше 1 пикселя.</translation>
    </message>
</context>
<context>
    <name>SaneSource</name>
    <message>
        <source>операция не поддерживается</source>
        <translation>операция не поддерживается</translation>
    </message>
    <message>
        <source>код %1</source>
        <translation>код %1</translation>
    </message>
    <message>
        <source>Сканирование отменено.</source>
        <translation>Сканирование отменено.</translation>
    </message>
    <message>
        <source>Сканер занят. Дождитесь окончания текущей работы или закройте другую программу, которая с ним работает, и повторите.</source>
        <translation>Сканер занят. Дождитесь окончания текущей работы или закройте другую программу, которая с ним работает, и повторите.</translation>
    </message>
    <message>
        <source>В сканере застряла бумага. Извлеките её и повторите сканирование.</source>
        <translation>В сканере застряла бумага. Извлеките её и повторите сканирование.</translation>
    </message>
    <message>
        <source>В автоподатчике нет бумаги. Вложите листы и повторите сканирование.</source>
        <translation>В автоподатчике нет бумаги. Вложите листы и повторите сканирование.</translation>
    </message>
    <message>
        <source>Крышка сканера открыта. Закройте её и повторите сканирование.</source>
        <translation>Крышка сканера открыта. Закройте её и повторите сканирование.</translation>
    </message>
    <message>
        <source>Не хватает памяти для сканирования.</source>
        <translation>Не хватает памяти для сканирования.</translation>
    </message>
    <message>
        <source>Нет прав на работу со сканером. Обратитесь к администратору.</source>
        <translation>Нет прав на работу со сканером. Обратитесь к администратору.</translation>
    </message>
    <message>
        <source>Сканер не найден. Проверьте, что он включён и подключён.</source>
        <translation>Сканер не найден. Проверьте, что он включён и подключён.</translation>
    </message>
    <message>
        <source>Сканер не принял настройки сканирования.</source>
        <translation>Сканер не принял настройки сканирования.</translation>
    </message>
    <message>
        <source>Связь со сканером прервалась во время сканирования. Проверьте, что он включён и подключён.</source>
        <translation>Связь со сканером прервалась во время сканирования. Проверьте, что он включён и подключён.</translation>
    </message>
    <message>
        <source>Ошибка связи со сканером. Проверьте, что он включён и подключён.</source>
        <translation>Ошибка связи со сканером. Проверьте, что он включён и подключён.</translation>
    </message>
    <message>
        <source>Сканер сообщил об ошибке: %1.</source>
        <translation>Сканер сообщил об ошибке: %1.</translation>
    </message>
    <message>
        <source>Сканер не отвечает. Сканирование прервано. Проверьте, что он включён и подключён.</source>
        <translation>Сканер не отвечает. Сканирование прервано. Проверьте, что он включён и подключён.</translation>
    </message>
    <message>
        <source>Драйвер сканера завершился с ошибкой. Сканирование прервано. Повторите сканирование; если ошибка повторится, выключите и включите сканер.</source>
        <translation>Драйвер сканера завершился с ошибкой. Сканирование прервано. Повторите сканирование; если ошибка повторится, выключите и включите сканер.</translation>
    </message>
    <message>
        <source>Отмена</source>
        <translation>Отмена</translation>
    </message>
    <message>
        <source>Сканер не отвечает. Сканирование будет прервано через %1 с.</source>
        <translation>Сканер не отвечает. Сканирование будет прервано через %1 с.</translation>
    </message>
    <message>
        <source>Отмена сканирования...</source>
        <translation>Отмена сканирования...</translation>
    </message>
    <message>
        <source>Подключение к сканеру...</source>
        <translation>Подключение к сканеру...</translation>
    </message>
    <message>
        <source>Не удалось сохранить настройки сканера в файле %1.</source>
        <translation>Не удалось сохранить настройки сканера в файле %1.</translation>
    </message>
    <message>
        <source>Просмотр...</source>
        <translation>Просмотр...</translation>
    </message>
    <message>
        <source>Сканирование страницы %1...</source>
        <translation>Сканирование страницы %1...</translation>
    </message>
    <message>
        <source>Сканирование...</source>
        <translation>Сканирование...</translation>
    </message>
    <message>
        <source>Нажмите «Просмотр», чтобы увидеть всю область сканирования</source>
        <translation>Нажмите «Просмотр», чтобы увидеть всю область сканирования</translation>
    </message>
    <message>
        <source>Чёрно-белый</source>
        <translation>Чёрно-белый</translation>
    </message>
    <message>
        <source>Оттенки серого</source>
        <translation>Оттенки серого</translation>
    </message>
    <message>
        <source>Цветной</source>
        <translation>Цветной</translation>
    </message>
    <message>
        <source>Источник</source>
        <translation>Источник</translation>
    </message>
    <message>
        <source>Режим</source>
        <translation>Режим</translation>
    </message>
    <message>
        <source>Разрешение</source>
        <translation>Разрешение</translation>
    </message>
    <message>
        <source>Размер</source>
        <translation>Размер</translation>
    </message>
    <message>
        <source>Просмотр</source>
        <translation>Просмотр</translation>
    </message>
    <message>
        <source>Сканировать</source>
        <translation>Сканировать</translation>
    </message>
    <message>
        <source>Закрыть</source>
        <translation>Закрыть</translation>
    </message>
    <message>
        <source>Автоподатчик, с двух сторон</source>
        <translation>Автоподатчик, с двух сторон</translation>
    </message>
    <message>
        <source>Автоподатчик, обратная сторона</source>
        <translation>Автоподатчик, обратная сторона</translation>
    </message>
    <message>
        <source>Автоподатчик</source>
        <translation>Автоподатчик</translation>
    </message>
    <message>
        <source>Планшет</source>
        <translation>Планшет</translation>
    </message>
    <message>
        <source>Слайд-адаптер (%1)</source>
        <translation>Слайд-адаптер (%1)</translation>
    </message>
    <message>
        <source>A4 (210 × 297 мм)</source>
        <translation>A4 (210 × 297 мм)</translation>
    </message>
    <message>
        <source>A5 (148 × 210 мм)</source>
        <translation>A5 (148 × 210 мм)</translation>
    </message>
    <message>
        <source>Letter (216 × 279 мм)</source>
        <translation>Letter (216 × 279 мм)</translation>
    </message>
    <message>
        <source>Legal (216 × 356 мм)</source>
        <translation>Legal (216 × 356 мм)</translation>
    </message>
    <message>
        <source>Вся область сканирования</source>
        <translation>Вся область сканирования</translation>
    </message>
    <message>
        <source>источник</source>
        <translation>источник</translation>
    </message>
    <message>
        <source>режим</source>
        <translation>режим</translation>
    </message>
    <message>
        <source>разрешение</source>
        <translation>разрешение</translation>
    </message>
    <message>
        <source>размер</source>
        <translation>размер</translation>
    </message>
    <message>
        <source>Сканер не принял настройки (%1); ничего не отсканировано.</source>
        <translation>Сканер не принял настройки (%1); ничего не отсканировано.</translation>
    </message>
</context>
<context>
    <name>SavedPagesNote</name>
    <message>
        <source>Сохранено страниц: %1 — </source>
        <translation>Сохранено страниц: %1 — </translation>
    </message>
</context>
<context>
    <name>Settings</name>
    <message>
        <source>МБ</source>
        <translation>МБ</translation>
    </message>
    <message>
        <source>,</source>
        <translation>,</translation>
    </message>
    <message>
        <source>Файл настроек %1 слишком велик (%2, допустимо до %3) и пропущен: действуют настройки по умолчанию, а сам файл не изменяется.</source>
        <translation>Файл настроек %1 слишком велик (%2, допустимо до %3) и пропущен: действуют настройки по умолчанию, а сам файл не изменяется.</translation>
    </message>
    <message>
        <source>Файл настроек %1 не является обычным файлом и пропущен: действуют настройки по умолчанию.</source>
        <translation>Файл настроек %1 не является обычным файлом и пропущен: действуют настройки по умолчанию.</translation>
    </message>
</context>
<context>
    <name>ShellListView</name>
    <message>
        <source>Путь не найден: &quot;%1&quot;</source>
        <translation>Путь не найден: &quot;%1&quot;</translation>
    </message>
    <message>
        <source>Имя</source>
        <translation>Имя</translation>
    </message>
    <message>
        <source>Размер</source>
        <translation>Размер</translation>
    </message>
    <message>
        <source>Тип</source>
        <translation>Тип</translation>
    </message>
    <message>
        <source>Изменён</source>
        <translation>Изменён</translation>
    </message>
    <message>
        <source>Имя папки не может содержать символ &quot;/&quot;.</source>
        <translation>Имя папки не может содержать символ &quot;/&quot;.</translation>
    </message>
    <message>
        <source>Папка &quot;%1&quot; уже существует.</source>
        <translation>Папка &quot;%1&quot; уже существует.</translation>
    </message>
    <message>
        <source>Нет доступа к папке &quot;%1&quot;.</source>
        <translation>Нет доступа к папке &quot;%1&quot;.</translation>
    </message>
    <message>
        <source>Не удалось переименовать &quot;%1&quot;: %2</source>
        <translation>Не удалось переименовать &quot;%1&quot;: %2</translation>
    </message>
    <message>
        <source>Папка</source>
        <translation>Папка</translation>
    </message>
</context>
<context>
    <name>SourceSelection</name>
    <message>
        <source>Выбор источника</source>
        <translation>Выбор источника</translation>
    </message>
    <message>
        <source>Источники:</source>
        <translation>Источники:</translation>
    </message>
    <message>
        <source>Выбрать</source>
        <translation>Выбрать</translation>
    </message>
    <message>
        <source>Отмена</source>
        <translation>Отмена</translation>
    </message>
    <message>
        <source>Поиск сканеров…</source>
        <translation>Поиск сканеров…</translation>
    </message>
    <message>
        <source>Выбранный источник не сохранён. %1</source>
        <translation>Выбранный источник не сохранён. %1</translation>
    </message>
</context>
<context>
    <name>TForm1</name>
    <message>
        <source>Справку не удалось открыть: не найдена программа для просмотра страниц HTML. Файл справки: %1.</source>
        <translation>Справку не удалось открыть: не найдена программа для просмотра страниц HTML. Файл справки: %1.</translation>
    </message>
    <message>
        <source>К имени файла прибавляется порядковый номер</source>
        <translation>К имени файла прибавляется порядковый номер</translation>
    </message>
    <message>
        <source>Внимание! Автоматическое сохранение!</source>
        <translation>Внимание! Автоматическое сохранение!</translation>
    </message>
    <message>
        <source>Выбрать сканер</source>
        <translation>Выбрать сканер</translation>
    </message>
    <message>
        <source>Сканировать</source>
        <translation>Сканировать</translation>
    </message>
    <message>
        <source>Сканировать в PDF</source>
        <translation>Сканировать в PDF</translation>
    </message>
    <message>
        <source>Справка (F1)</source>
        <translation>Справка (F1)</translation>
    </message>
    <message>
        <source>Справка</source>
        <translation>Справка</translation>
    </message>
    <message>
        <source>Сканировать в файлы JPEG (Ctrl+Enter)</source>
        <translation>Сканировать в файлы JPEG (Ctrl+Enter)</translation>
    </message>
    <message>
        <source>Открыть окно сканирования в PDF (Ctrl+P)</source>
        <translation>Открыть окно сканирования в PDF (Ctrl+P)</translation>
    </message>
    <message>
        <source>Размер изображения</source>
        <translation>Размер изображения</translation>
    </message>
    <message>
        <source>Привести к</source>
        <translation>Привести к</translation>
    </message>
    <message>
        <source>Пропорционально</source>
        <translation>Пропорционально</translation>
    </message>
    <message>
        <source>ширине</source>
        <translation>ширине</translation>
    </message>
    <message>
        <source>высоте</source>
        <translation>высоте</translation>
    </message>
    <message>
        <source>Качество изображения</source>
        <translation>Качество изображения</translation>
    </message>
    <message>
        <source>Не показывать окно сканера</source>
        <translation>Не показывать окно сканера</translation>
    </message>
    <message>
        <source>Автоматическое сохранение</source>
        <translation>Автоматическое сохранение</translation>
    </message>
    <message>
        <source>Имя файла:</source>
        <translation>Имя файла:</translation>
    </message>
    <message>
        <source>Куда:</source>
        <translation>Куда:</translation>
    </message>
    <message>
        <source>Velorin: сканирование документов</source>
        <translation>Velorin: сканирование документов</translation>
    </message>
    <message>
        <source>Файл справки не найден.</source>
        <translation>Файл справки не найден.</translation>
    </message>
    <message>
        <source>Внимание</source>
        <translation>Внимание</translation>
    </message>
    <message>
        <source>Выбран: %1</source>
        <translation>Выбран: %1</translation>
    </message>
    <message>
        <source>Поиск сканеров…</source>
        <translation>Поиск сканеров…</translation>
    </message>
</context>
<context>
    <name>TOFDFRM</name>
    <message>
        <source>Новая папка</source>
        <translation>Новая папка</translation>
    </message>
    <message>
        <source>Не удалось создать папку в &quot;%1&quot;</source>
        <translation>Не удалось создать папку в &quot;%1&quot;</translation>
    </message>
    <message>
        <source>Открыть каталог</source>
        <translation>Открыть каталог</translation>
    </message>
    <message>
        <source>Рабочий стол</source>
        <translation>Рабочий стол</translation>
    </message>
    <message>
        <source>Компьютер</source>
        <translation>Компьютер</translation>
    </message>
    <message>
        <source>Папка:</source>
        <translation>Папка:</translation>
    </message>
    <message>
        <source>Вверх на один уровень</source>
        <translation>Вверх на один уровень</translation>
    </message>
    <message>
        <source>Создать новую папку</source>
        <translation>Создать новую папку</translation>
    </message>
    <message>
        <source>Вид</source>
        <translation>Вид</translation>
    </message>
    <message>
        <source>Имя папки:</source>
        <translation>Имя папки:</translation>
    </message>
    <message>
        <source>Выбрать</source>
        <translation>Выбрать</translation>
    </message>
    <message>
        <source>Обычные значки</source>
        <translation>Обычные значки</translation>
    </message>
    <message>
        <source>Список</source>
        <translation>Список</translation>
    </message>
    <message>
        <source>Таблица</source>
        <translation>Таблица</translation>
    </message>
    <message>
        <source>Выберете нужный каталог!</source>
        <translation>Выберете нужный каталог!</translation>
    </message>
    <message>
        <source>Каталог не выбран!</source>
        <translation>Каталог не выбран!</translation>
    </message>
</context>
<context>
    <name>TPageViewer</name>
    <message>
        <source>По размеру окна</source>
        <translation>По размеру окна</translation>
    </message>
    <message>
        <source>Уменьшить (-)</source>
        <translation>Уменьшить (-)</translation>
    </message>
    <message>
        <source>Увеличить (+)</source>
        <translation>Увеличить (+)</translation>
    </message>
    <message>
        <source>Вся страница в окне (0)</source>
        <translation>Вся страница в окне (0)</translation>
    </message>
    <message>
        <source>Точка страницы на точку экрана (1)</source>
        <translation>Точка страницы на точку экрана (1)</translation>
    </message>
    <message>
        <source>Страница %1 из %2</source>
        <translation>Страница %1 из %2</translation>
    </message>
</context>
<context>
    <name>TPdfFrm</name>
    <message>
        <source>файл не найден</source>
        <translation>файл не найден</translation>
    </message>
    <message>
        <source>это не изображение JPEG, PNG, TIFF или BMP</source>
        <translation>это не изображение JPEG, PNG, TIFF или BMP</translation>
    </message>
    <message>
        <source>файл повреждён</source>
        <translation>файл повреждён</translation>
    </message>
    <message>
        <source>ошибка чтения файла</source>
        <translation>ошибка чтения файла</translation>
    </message>
    <message>
        <source>файл не удалось прочитать</source>
        <translation>файл не удалось прочитать</translation>
    </message>
    <message>
        <source>Изображения (JPEG, PNG, TIFF, BMP)</source>
        <translation>Изображения (JPEG, PNG, TIFF, BMP)</translation>
    </message>
    <message>
        <source>Файл «%1» не добавлен: %2.</source>
        <translation>Файл «%1» не добавлен: %2.</translation>
    </message>
    <message>
        <source>изображение слишком велико для памяти</source>
        <translation>изображение слишком велико для памяти</translation>
    </message>
    <message>
        <source>его не удалось сохранить в кэш (%1)</source>
        <translation>его не удалось сохранить в кэш (%1)</translation>
    </message>
    <message>
        <source>Закрыть окно? Несохранённые страницы (%1) будут удалены.</source>
        <translation>Закрыть окно? Несохранённые страницы (%1) будут удалены.</translation>
    </message>
    <message>
        <source>Идёт сканирование: окно можно закрыть, когда страницы будут получены.</source>
        <translation>Идёт сканирование: окно можно закрыть, когда страницы будут получены.</translation>
    </message>
    <message>
        <source>Сканирование в PDF</source>
        <translation>Сканирование в PDF</translation>
    </message>
    <message>
        <source> — страниц: %1</source>
        <translation> — страниц: %1</translation>
    </message>
    <message>
        <source>Сканировать новую страницу</source>
        <translation>Сканировать новую страницу</translation>
    </message>
    <message>
        <source>Удалить страницу</source>
        <translation>Удалить страницу</translation>
    </message>
    <message>
        <source>Переместить выше</source>
        <translation>Переместить выше</translation>
    </message>
    <message>
        <source>Переместить ниже</source>
        <translation>Переместить ниже</translation>
    </message>
    <message>
        <source>Вращать 180</source>
        <translation>Вращать 180</translation>
    </message>
    <message>
        <source>Повернуть влево</source>
        <translation>Повернуть влево</translation>
    </message>
    <message>
        <source>Повернуть вправо</source>
        <translation>Повернуть вправо</translation>
    </message>
    <message>
        <source>Добавить изображения из файлов</source>
        <translation>Добавить изображения из файлов</translation>
    </message>
    <message>
        <source>Распознать
текст</source>
        <translation>Распознать
текст</translation>
    </message>
    <message>
        <source>Распознать текст</source>
        <translation>Распознать текст</translation>
    </message>
    <message>
        <source>Сохранить</source>
        <translation>Сохранить</translation>
    </message>
    <message>
        <source>Нет страниц для сохранения: сначала отсканируйте их.</source>
        <translation>Нет страниц для сохранения: сначала отсканируйте их.</translation>
    </message>
    <message>
        <source>Текст не может быть распознан: %1</source>
        <translation>Текст не может быть распознан: %1</translation>
    </message>
    <message>
        <source>Скан %1</source>
        <translation>Скан %1</translation>
    </message>
    <message>
        <source>Страницы</source>
        <translation>Страницы</translation>
    </message>
    <message>
        <source>Что делать со страницами при сканировании</source>
        <translation>Что делать со страницами при сканировании</translation>
    </message>
    <message>
        <source>Выпрямлять страницы</source>
        <translation>Выпрямлять страницы</translation>
    </message>
    <message>
        <source>Поворачивать страницы, отсканированные с перекосом</source>
        <translation>Поворачивать страницы, отсканированные с перекосом</translation>
    </message>
    <message>
        <source>Пропускать пустые страницы</source>
        <translation>Пропускать пустые страницы</translation>
    </message>
</context>
<context>
    <name>TWAIN</name>
    <message>
        <source>Unable to create proxy window</source>
        <translation>Не удалось создать вспомогательное окно</translation>
    </message>
    <message>
        <source>Unable to open Source Manager (TWAIN_32.DLL)</source>
        <translation>Не удалось открыть менеджер источников (TWAIN_32.DLL)</translation>
    </message>
    <message>
        <source>Unable to open default Data Source.</source>
        <translation>Не удалось открыть источник данных по умолчанию.</translation>
    </message>
    <message>
        <source>Failed to negotiate Pixel Type.</source>
        <translation>Не удалось согласовать тип точек.</translation>
    </message>
    <message>
        <source>Failed to enable Data Source.</source>
        <translation>Не удалось включить источник данных.</translation>
    </message>
    <message>
        <source>Attempt to set capability outside State 4.</source>
        <translation>Попытка задать параметр вне состояния 4.</translation>
    </message>
    <message>
        <source>Insufficient Memory</source>
        <translation>Недостаточно памяти</translation>
    </message>
    <message>
        <source>Attempt to get capability value below State 4.</source>
        <translation>Попытка прочитать параметр ниже состояния 4.</translation>
    </message>
    <message>
        <source>[no details available]</source>
        <translation>[подробностей нет]</translation>
    </message>
    <message>
        <source>DAT_CAPABILITY/MSG_GET failed</source>
        <translation>DAT_CAPABILITY/MSG_GET не выполнен</translation>
    </message>
    <message>
        <source>DAT_CAPABILITY/MSG_SET failed</source>
        <translation>DAT_CAPABILITY/MSG_SET не выполнен</translation>
    </message>
    <message>
        <source>Source Manager operation failed</source>
        <translation>Операция менеджера источников не выполнена</translation>
    </message>
    <message>
        <source>DataSource operation failed</source>
        <translation>Операция источника данных не выполнена</translation>
    </message>
    <message>
        <source>TWAIN session not in State 4 (Source Open)</source>
        <translation>Сеанс TWAIN не в состоянии 4 (источник открыт)</translation>
    </message>
    <message>
        <source>MSG_GET returned a NULL container handle</source>
        <translation>MSG_GET вернул пустой дескриптор контейнера</translation>
    </message>
    <message>
        <source>MSG_GET returned an invalid container handle</source>
        <translation>MSG_GET вернул неверный дескриптор контейнера</translation>
    </message>
    <message>
        <source>Returned container is not valid type</source>
        <translation>Возвращённый контейнер неверного типа</translation>
    </message>
    <message>
        <source>Returned container has invalid ItemType</source>
        <translation>Возвращённый контейнер с неверным ItemType</translation>
    </message>
    <message>
        <source>Returned container is empty</source>
        <translation>Возвращённый контейнер пуст</translation>
    </message>
    <message>
        <source>App and source found NO values in common</source>
        <translation>У программы и источника нет общих значений</translation>
    </message>
    <message>
        <source>TWAIN Error</source>
        <translation>Ошибка TWAIN</translation>
    </message>
    <message>
        <source>TWAIN_ReportLastError: an error occurred</source>
        <translation>TWAIN_ReportLastError: произошла ошибка</translation>
    </message>
    <message>
        <source>Непредвиденная ошибка</source>
        <translation>Непредвиденная ошибка</translation>
    </message>
    <message>
        <source>Assertion failed</source>
        <translation>Нарушено внутреннее условие</translation>
    </message>
    <message>
        <source>The Source Manager did not close and cannot be read again</source>
        <translation>Менеджер источников не закрылся, и его не удаётся прочитать снова</translation>
    </message>
    <message>
        <source>The Source Manager did not close and no fresh copy can be made</source>
        <translation>Менеджер источников не закрылся, и новую копию сделать нельзя</translation>
    </message>
    <message>
        <source>The Source Manager did not close and its copy failed</source>
        <translation>Менеджер источников не закрылся, и копирование не удалось</translation>
    </message>
    <message>
        <source>The Source Manager did not close and a fresh copy cannot be loaded: %1</source>
        <translation>Менеджер источников не закрылся, и новую копию не удаётся загрузить: %1</translation>
    </message>
    <message>
        <source>Unable to load Source Manager (TWAIN_32.DLL)</source>
        <translation>Не удалось загрузить менеджер источников (TWAIN_32.DLL)</translation>
    </message>
    <message>
        <source>TWAIN_SelectImageSource: window handle is invalid</source>
        <translation>TWAIN_SelectImageSource: неверный дескриптор окна</translation>
    </message>
    <message>
        <source>TWAIN_SelectImageSource: Unable to create proxy window</source>
        <translation>TWAIN_SelectImageSource: не удалось создать вспомогательное окно</translation>
    </message>
</context>
<context>
    <name>VirtualScanner</name>
    <message>
        <source>Оттенки серого</source>
        <translation>Оттенки серого</translation>
    </message>
    <message>
        <source>Чёрно-белый</source>
        <translation>Чёрно-белый</translation>
    </message>
    <message>
        <source>Цветной</source>
        <translation>Цветной</translation>
    </message>
    <message>
        <source>Виртуальный сканер</source>
        <translation>Виртуальный сканер</translation>
    </message>
    <message>
        <source>Разрешение (точек на дюйм):</source>
        <translation>Разрешение (точек на дюйм):</translation>
    </message>
    <message>
        <source>Режим:</source>
        <translation>Режим:</translation>
    </message>
    <message>
        <source>Страниц:</source>
        <translation>Страниц:</translation>
    </message>
    <message>
        <source>Сканировать</source>
        <translation>Сканировать</translation>
    </message>
    <message>
        <source>Отмена</source>
        <translation>Отмена</translation>
    </message>
    <message>
        <source>Закрыть</source>
        <translation>Закрыть</translation>
    </message>
</context>
<context>
    <name>velorin-scan</name>
    <message>
        <source>Справка: velorin-scan --help</source>
        <translation>Справка: velorin-scan --help</translation>
    </message>
    <message>
        <source>не указана команда (sources, files или pdf)</source>
        <translation>не указана команда (sources, files или pdf)</translation>
    </message>
    <message>
        <source>неизвестная команда %1 (sources, files или pdf)</source>
        <translation>неизвестная команда %1 (sources, files или pdf)</translation>
    </message>
    <message>
        <source>неизвестный параметр %1</source>
        <translation>неизвестный параметр %1</translation>
    </message>
    <message>
        <source>лишний аргумент %1</source>
        <translation>лишний аргумент %1</translation>
    </message>
    <message>
        <source>%1: нужно указать %2</source>
        <translation>%1: нужно указать %2</translation>
    </message>
    <message>
        <source>%1 не принимает значения</source>
        <translation>%1 не принимает значения</translation>
    </message>
    <message>
        <source>%1: нужно целое число, а не «%2»</source>
        <translation>%1: нужно целое число, а не «%2»</translation>
    </message>
    <message>
        <source>%1: нужно целое число от 1, а не «%2»</source>
        <translation>%1: нужно целое число от 1, а не «%2»</translation>
    </message>
    <message>
        <source>%1: допустимо %2, а не «%3»</source>
        <translation>%1: допустимо %2, а не «%3»</translation>
    </message>
    <message>
        <source>%1 и %2 исключают друг друга</source>
        <translation>%1 и %2 исключают друг друга</translation>
    </message>
    <message>
        <source>--resolution: нужно число точек на дюйм больше 0, а не «%1»</source>
        <translation>--resolution: нужно число точек на дюйм больше 0, а не «%1»</translation>
    </message>
    <message>
        <source>%1 %2: размер страницы должен быть от %3 до %4 точек</source>
        <translation>%1 %2: размер страницы должен быть от %3 до %4 точек</translation>
    </message>
    <message>
        <source>%1: только с командой %2</source>
        <translation>%1: только с командой %2</translation>
    </message>
    <message>
        <source>%1: нужен и %2</source>
        <translation>%1: нужен и %2</translation>
    </message>
    <message>
        <source>--percent нельзя сочетать с --width или --height</source>
        <translation>--percent нельзя сочетать с --width или --height</translation>
    </message>
    <message>
        <source>%1 %2 принято как %3 (от %4 до %5)</source>
        <translation>%1 %2 принято как %3 (от %4 до %5)</translation>
    </message>
    <message>
        <source>имя сканера</source>
        <translation>имя сканера</translation>
    </message>
    <message>
        <source>каталог</source>
        <translation>каталог</translation>
    </message>
    <message>
        <source>имя документа</source>
        <translation>имя документа</translation>
    </message>
    <message>
        <source>имя файла</source>
        <translation>имя файла</translation>
    </message>
    <message>
        <source>число</source>
        <translation>число</translation>
    </message>
    <message>
        <source>значение</source>
        <translation>значение</translation>
    </message>
    <message>
        <source>языки, например rus+eng</source>
        <translation>языки, например rus+eng</translation>
    </message>
    <message>
        <source>каталог %1 недоступен: %2</source>
        <translation>каталог %1 недоступен: %2</translation>
    </message>
    <message>
        <source>%1 не каталог</source>
        <translation>%1 не каталог</translation>
    </message>
    <message>
        <source>в каталог %1 нельзя записать: %2</source>
        <translation>в каталог %1 нельзя записать: %2</translation>
    </message>
    <message>
        <source>файл %1 нельзя перезаписать: %2</source>
        <translation>файл %1 нельзя перезаписать: %2</translation>
    </message>
    <message>
        <source>%1 — каталог, а не имя файла</source>
        <translation>%1 — каталог, а не имя файла</translation>
    </message>
    <message>
        <source>для %1 не осталось свободного имени</source>
        <translation>для %1 не осталось свободного имени</translation>
    </message>
    <message>
        <source>в шаблоне %1 неизвестное поле %2 (есть {n}, {n:04}, {date}, {time})</source>
        <translation>в шаблоне %1 неизвестное поле %2 (есть {n}, {n:04}, {date}, {time})</translation>
    </message>
    <message>
        <source>--show-ui: нужен дисплей</source>
        <translation>--show-ui: нужен дисплей</translation>
    </message>
    <message>
        <source>сканера «%1» нет (список: velorin-scan sources)</source>
        <translation>сканера «%1» нет (список: velorin-scan sources)</translation>
    </message>
    <message>
        <source>не удалось открыть менеджер источников данных</source>
        <translation>не удалось открыть менеджер источников данных</translation>
    </message>
    <message>
        <source>сканер по умолчанию не найден (подключите его или укажите другой через --source)</source>
        <translation>сканер по умолчанию не найден (подключите его или укажите другой через --source)</translation>
    </message>
    <message>
        <source>%1: сканер этого не умеет; он предлагает %2</source>
        <translation>%1: сканер этого не умеет; он предлагает %2</translation>
    </message>
    <message>
        <source>%1: сканер этого не умеет и не называет ничего другого</source>
        <translation>%1: сканер этого не умеет и не называет ничего другого</translation>
    </message>
    <message>
        <source>страница %1 (%2 x %3) -&gt; %4</source>
        <translation>страница %1 (%2 x %3) -&gt; %4</translation>
    </message>
    <message>
        <source>страница %1 отсканирована (%2 x %3)</source>
        <translation>страница %1 отсканирована (%2 x %3)</translation>
    </message>
    <message>
        <source>страницу %1 не удалось записать</source>
        <translation>страницу %1 не удалось записать</translation>
    </message>
    <message>
        <source>страница %1: текст не распознан; страница сохранена без текста</source>
        <translation>страница %1: текст не распознан; страница сохранена без текста</translation>
    </message>
    <message>
        <source>страница %1 пустая: пропущена</source>
        <translation>страница %1 пустая: пропущена</translation>
    </message>
    <message>
        <source>пустых страниц пропущено: %1</source>
        <translation>пустых страниц пропущено: %1</translation>
    </message>
    <message>
        <source>все страницы пустые: файл PDF не записан</source>
        <translation>все страницы пустые: файл PDF не записан</translation>
    </message>
    <message>
        <source>страниц записано: %1, файл %2</source>
        <translation>страниц записано: %1, файл %2</translation>
    </message>
    <message>
        <source>страниц записано: %1, в стандартный вывод</source>
        <translation>страниц записано: %1, в стандартный вывод</translation>
    </message>
    <message>
        <source>ни одной страницы не отсканировано</source>
        <translation>ни одной страницы не отсканировано</translation>
    </message>
    <message>
        <source>остановлено сигналом %1: сканирование прервано, отсканированные до него страницы сохранены</source>
        <translation>остановлено сигналом %1: сканирование прервано, отсканированные до него страницы сохранены</translation>
    </message>
    <message>
        <source>Положите следующую страницу: Enter — сканировать, q и Enter — закончить: </source>
        <translation>Положите следующую страницу: Enter — сканировать, q и Enter — закончить: </translation>
    </message>
    <message>
        <source>страница %1 пустая: разделяет файлы, в PDF не записана</source>
        <translation>страница %1 пустая: разделяет файлы, в PDF не записана</translation>
    </message>
    <message>
        <source>--area: нужно X,Y,W,H в миллиметрах, X и Y от 0, W и H больше 0, дробная часть через точку (--area 0,0,85.6,54), а не «%1»</source>
        <translation>--area: нужно X,Y,W,H в миллиметрах, X и Y от 0, W и H больше 0, дробная часть через точку (--area 0,0,85.6,54), а не «%1»</translation>
    </message>
    <message>
        <source>площадь X,Y,W,H в миллиметрах</source>
        <translation>площадь X,Y,W,H в миллиметрах</translation>
    </message>
    <message>
        <source>от %1 до %2 dpi</source>
        <translation>от %1 до %2 dpi</translation>
    </message>
    <message>
        <source>от %1 до %2 dpi с шагом %3</source>
        <translation>от %1 до %2 dpi с шагом %3</translation>
    </message>
    <message>
        <source>площадь %1 x %2 мм</source>
        <translation>площадь %1 x %2 мм</translation>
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
        <translation>Запуск:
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
</translation>
    </message>
</context>
</TS>
