#!/usr/bin/env bash
# Gathers every text the programs show into data/translations/velorin_*.ts with lupdate: new
# texts are added unfinished, texts no longer in the sources are dropped. Translate the new
# entries (in Qt Linguist or by hand), then build: lrelease makes the .qm files.
#   scripts/update-translations.sh [extra lupdate options]
# VELORIN_TS_DIR names another folder of .ts files to update (the tests check a copy); the
# status is 3 where lupdate is missing.
set -euo pipefail
cd "$(dirname "$0")/.."
ts_dir=${VELORIN_TS_DIR:-data/translations}
lupdate=${LUPDATE:-}
if [ -z "$lupdate" ]; then
  for candidate in lupdate /usr/lib/qt6/bin/lupdate /usr/lib/qt6/libexec/lupdate; do
    if command -v "$candidate" >/dev/null 2>&1; then
      lupdate=$candidate
      break
    fi
  done
fi
if [ -z "$lupdate" ]; then
  echo "lupdate not found: install qt6-l10n-tools (scripts/install-deps.sh)" >&2
  exit 3
fi
# The folders whose texts a person can see. Locations are left out so that moving code does
# not change the catalogues.
sources=(app cli dsm folderdlg ocr pdf pdfscan platform twain)
# lupdate reads the code without a compiler: what it says about classes it cannot see is noise.
quiet() { grep -v -e 'Ignoring definition of undeclared' -e 'Qualifying with unknown' >&2 || true; }
"$lupdate" -silent -I . -locations none -no-obsolete -source-language ru_RU -target-language en_US \
  "$@" "${sources[@]}" -ts "$ts_dir/velorin_en.ts" 2> >(quiet)
"$lupdate" -silent -I . -locations none -no-obsolete -source-language ru_RU -target-language ru_RU \
  "$@" "${sources[@]}" -ts "$ts_dir/velorin_ru.ts" 2> >(quiet)
