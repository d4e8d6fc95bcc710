#!/usr/bin/env python3
"""Writes the sample payment files of every layout into this folder.

The files are small and hand-described here so that what they hold is readable; the tests
know the payments each one carries. Run it again after changing a sample.
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def write(name, text, encoding="cp1251"):
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(text.encode(encoding))


def lines(*rows):
    return "\r\n".join(rows) + "\r\n"


# Sberbank text with the eleven header lines: payments 20.90, 350.00 and 1200.05.
SBER_HEADER = [
    "#12 ;Номер реестра",
    "#1570.95 ;Сумма реестра",
    "#0.00 ;Сумма пени",
    "#15.71 ;Сумма удержанная",
    "#1555.24 ;Сумма к перечислению",
    "#7701 ;Код агента",
    "#3 ;Номер услуги",
    "#17/09/2010 08:15:00 ;Дата и время формирования реестра",
    "#16/09/2010 ;Первая дата документов",
    "#17/09/2010 ;Последняя дата документов",
    "#Платежи за домофон ;Примечание",
]
SBER_DATA = [
    "ИВАНОВ ИВАН ИВАНОВИЧ;КАЛУГА, ЛЕНИНА, 1, 5;103177;20.90;;01/08/2010;31/08/2010;5:;1234567;16/09/2010",
    "ПЕТРОВА АННА СЕРГЕЕВНА;КАЛУГА, МИРА, 12, 40;100245;350.00;;01/07/2010;30/09/2010;5:;1234568;16/09/2010",
    "СИДОРОВ П.П.;КАЛУГА, ЛЕНИНА, 1, 7;100203;1200.05;;01/01/2010;31/12/2010;5:;1234569;17/09/2010",
]
write("sberbank_header.txt", lines(*SBER_HEADER, *SBER_DATA))
write("sberbank_plain.txt", lines(*SBER_DATA[:2]))


# NCC: fixed columns, lines of 143 characters.
def ncc(code, account, number, roubles, kopecks, date, time, address, tail):
    line = (code.ljust(11) + account.ljust(20) + number.rjust(16, "0") + roubles.rjust(10, "0") + kopecks
            + date + time + address.ljust(40) + tail)
    return line.ljust(143)


write("ncc.txt", lines(
    ncc("77010000001", "100203", "1", "27", "50", "20141210", "1530", "КАЛУГА ЛЕНИНА 1 КВ 7", "7701-0000001"),
    ncc("77010000001", "  100245", "2", "1400", "00", "20141211", "0915", "КАЛУГА МИРА 12 КВ 40", "7701-0000002"),
))

# ERIP: a header line of fifteen fields, then payments (13000.00 and 250.45).
write("erip.210", lines(
    "112233^1^2^210^5^20140915091300^20140915000000^974^1^2^3^4^13250.45^0.00^13250.45",
    "1^1^100203^ИВАНОВ И.И.^МИНСК!ЛЕНИНА!1!7^09.2014^13000.00^0.00^13000.00^20140915091300^20140915091300^1^CASH^^",
    "1^2^100245^ПЕТРОВА А.С.^МИНСК!МИРА!12!40^09.2014^250.45^0.00^250.45^20140916120000^20140916120000^2^CASH^^",
))

# Semicolon lists.
write("payments.csv", lines(
    "16.09.2014;1;100203;ИВАНОВ И.И.;250.50",
    "17.09.2014;2;100245;ПЕТРОВА А.С.;300",
))
write("payments.erp", lines(
    "*Реестр платежей 17/09/2014",
    "16/09/2014;1;100203;ИВАНОВ И.И.;ЛЕНИНА 1 КВ 7;300.00",
    "17/09/2014;2;100245;ПЕТРОВА А.С.;МИРА 12 КВ 40;45.10",
))

# Kaluga: the payment date (20 May 2015) is in the name.
write("123456789012_40702810000000000001_40_001_y20052015.txt", lines(
    "|100203|КАЛУГА,ЛЕНИНА,1,7|160.00|",
    "|100245|КАЛУГА,МИРА,12,40|320.50|",
))

# Bashkortostan: the date is the file's own.
write("bashkortostan.txt", lines(
    "#66.15;",
    "#2;",
    "#;",
    ";УФА,ЛЕНИНА,1,7;100203;33.00;",
    ";УФА,МИРА,12,40;100245;33.15;",
))


# Sberbank table: a FoxPro dBase table in code page 866 (language driver 38), one deleted record.
FIELDS = [("IDENT", "N", 10, 0), ("SUMPL", "N", 10, 2), ("SUMKOM", "N", 10, 2), ("SUMPR", "N", 10, 2),
          ("FILIAL", "C", 20, 0), ("KASAP", "N", 5, 0), ("NOMPL", "N", 7, 0), ("DATADOC", "D", 8, 0),
          ("NOMPR", "N", 7, 0), ("DATAPR", "D", 8, 0)]
RECORDS = [
    (" ", ["100203", "50.00", "20.00", "30.00", "ОТДЕЛЕНИЕ 8608", "86", "73", "20140201", "17272", "20140203"]),
    ("*", ["100245", "999.99", "0.00", "0.00", "ОТДЕЛЕНИЕ 8608", "86", "74", "20140201", "17273", "20140203"]),
    (" ", ["100245", "120.35", "1.20", "119.15", "ОТДЕЛЕНИЕ 8608", "87", "75", "20140202", "17274", "20140203"]),
]


def dbf(fields, records, ldid):
    record_length = 1 + sum(f[2] for f in fields)
    header_length = 32 + 32 * len(fields) + 1
    out = struct.pack("<BBBBIHH", 0x03, 114, 2, 3, len(records), header_length, record_length)
    out += b"\0" * 17 + bytes([ldid]) + b"\0\0"
    for name, kind, width, decimals in fields:
        out += name.encode("ascii").ljust(11, b"\0") + kind.encode("ascii") + b"\0" * 4
        out += bytes([width, decimals]) + b"\0" * 14
    out += b"\r"
    for flag, values in records:
        out += flag.encode("ascii")
        for (name, kind, width, decimals), value in zip(fields, values):
            raw = value.encode("cp866")
            out += raw.ljust(width) if kind == "C" else raw.rjust(width)
    return out + b"\x1a"


with open(os.path.join(HERE, "sberbank.dbf"), "wb") as f:
    f.write(dbf(FIELDS, RECORDS, 38))
