#!/usr/bin/env bash
# Makes the set of real books into OUTDIR: PDF manuals that Debian packages install (typeset by
# other tools than ours) and variants of one of them rewritten by Ghostscript, cairo and qpdf, with
# OUTDIR/manifest.tsv describing each file. The first and last words are chosen by hand; each is
# checked here to occur on its page only. A book whose package is not installed is listed without
# a page count, so that the tests name the missing package.
#
# manifest.tsv, one file a line, tab-separated:
#   file  role  package  pages  first-page word  last-page word  source file  what it is
# role: book (read as it is), variant (the source's pages and text, boxes changed), unopenable.
set -euo pipefail

if [ $# -ne 1 ]; then
  echo "usage: $0 OUTDIR" >&2
  exit 2
fi
out=$1
for tool in qpdf fix-qdf gs pdftocairo pdfinfo pdftotext; do
  command -v "$tool" >/dev/null || {
    echo "$tool is missing: run scripts/setup.sh" >&2
    exit 1
  }
done
rm -rf "$out"
mkdir -p "$out"
manifest="$out/manifest.tsv"
: >"$manifest"

pages_of() { pdfinfo "$1" | awk '/^Pages:/ { print $2 }'; }

# Fails unless the word occurs (ignoring ASCII case) on the page and on no other.
only_on() {
  local file=$1 page=$2 word=$3
  local found
  found=$(pdftotext -enc UTF-8 "$file" - | awk -v RS='\f' -v word="$word" '
    index(tolower($0), tolower(word)) { printf "%s%d", sep, NR; sep = "," }')
  if [ "$found" != "$page" ]; then
    echo "$(basename "$file"): \"$word\" is on page(s) [$found], not on page $page only" >&2
    exit 1
  fi
}

# row FILE ROLE PACKAGE FIRST LAST SOURCE ABOUT: checks the words and lists the file.
row() {
  local file=$1 role=$2 package=$3 first=$4 last=$5 source=$6 about=$7
  local pages=""
  if [ -f "$out/$file" ] && [ "$role" != unopenable ]; then
    pages=$(pages_of "$out/$file")
    only_on "$out/$file" 1 "$first"
    only_on "$out/$file" "$pages" "$last"
  elif [ "$role" = unopenable ]; then
    pages=0
  fi
  printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$file" "$role" "$package" "$pages" "$first" "$last" \
    "$source" "$about" >>"$manifest"
}

# Copies an installed manual (gzipped or not) to OUTDIR/NAME; false when it is not installed.
take() {
  local installed=$1 name=$2
  if [ -f "$installed" ]; then
    cp "$installed" "$out/$name"
  elif [ -f "$installed.gz" ]; then
    gunzip -c "$installed.gz" >"$out/$name"
  else
    return 1
  fi
}

take /usr/share/doc/latexdiff/latexdiff-man.pdf latexdiff.pdf || true
row latexdiff.pdf book latexdiff zoologist Christer - "pdfTeX 1.40 manual"

take /usr/share/doc/fonts-hosny-amiri/Documentation-Arabic.pdf amiri-arabic.pdf || true
row amiri-arabic.pdf book fonts-hosny-amiri سبتمبر ميكروسوفت - \
  "Arabic, right to left, xdvipdfmx, with an outline"

# The source of the variants: a pdfTeX manual of 2002.
src=camlidl.pdf
first=Rocquencourt
last=SAFEARRAY
pkg=camlidl-doc
if take /usr/share/doc/camlidl/camlidl-1.04.doc.pdf "$src"; then
  gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pdfwrite -sOutputFile="$out/camlidl-gs.pdf" "$out/$src"
  pdftocairo -pdf "$out/$src" "$out/camlidl-cairo.pdf"
  for angle in 90 180 270; do
    qpdf --rotate=+$angle "$out/$src" "$out/camlidl-rot$angle.pdf"
  done
  # A crop box inside the media box, away from its origin, on every page.
  qpdf --qdf --object-streams=disable "$out/$src" "$out/cropped.qdf"
  awk '/^%% Page [0-9]+$/ { page = 1 }
       { print }
       page && $0 == "<<" { print "  /CropBox [ 36 48 559 800 ]"; page = 0 }' \
    "$out/cropped.qdf" >"$out/cropped-edited.qdf"
  fix-qdf "$out/cropped-edited.qdf" >"$out/cropped-fixed.qdf"
  qpdf "$out/cropped-fixed.qdf" "$out/camlidl-cropped.pdf"
  rm "$out"/*.qdf
  qpdf --encrypt "" owner 256 -- "$out/$src" "$out/camlidl-owner-password.pdf"
  qpdf --encrypt user owner 256 -- "$out/$src" "$out/camlidl-user-password.pdf"
  head -c $(($(stat -c %s "$out/$src") / 2)) "$out/$src" >"$out/camlidl-truncated.pdf"
fi
row "$src" book $pkg $first $last - "pdfTeX 0.13 manual"
row camlidl-gs.pdf book $pkg $first $last $src "rewritten by Ghostscript pdfwrite"
row camlidl-cairo.pdf book $pkg $first $last $src "rewritten by pdftocairo"
for angle in 90 180 270; do
  row camlidl-rot$angle.pdf variant $pkg $first $last $src "every page rotated by $angle"
done
row camlidl-cropped.pdf variant $pkg $first $last $src "crop box [36 48 559 800] on every page"
row camlidl-owner-password.pdf variant $pkg $first $last $src "AES-256, owner password only"
row camlidl-user-password.pdf unopenable $pkg - - $src "AES-256, user password"
row camlidl-truncated.pdf unopenable $pkg - - $src "the first half of the bytes"
: >"$out/empty.pdf"
row empty.pdf unopenable - - - - "no bytes"

# A crop box that did not take would leave the variant equal to its source.
if [ -f "$out/camlidl-cropped.pdf" ] &&
  ! pdfinfo -box "$out/camlidl-cropped.pdf" | grep -Eq '^CropBox: +36\.00 +48\.00 +559\.00 +800\.00'; then
  echo "camlidl-cropped.pdf: the crop box did not take" >&2
  exit 1
fi
echo "real books in $out:"
cut -f1,2,4 "$manifest"
