#!/usr/bin/env bash
# Makes the Default skin's tool bar pictures from the Adwaita icon theme that Debian ships
# (adwaita-icon-theme, by the GNOME Project, CC-BY-SA 3.0 or LGPL 3), 24 x 24, into
# data/Skins/Default. Run again after changing the list; needs ImageMagick.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
skin="$here/data/Skins/Default"
icons=/usr/share/icons/Adwaita/24x24
declare -A pictures=(
    [new.bmp]=legacy/document-new.png
    [open.bmp]=legacy/document-open.png
    [dwnloads.bmp]=places/folder-download.png
    [tkmode.bmp]=mimetypes/package-x-generic.png
    [pimode.bmp]=places/user-home.png
    [addtocur.bmp]=legacy/list-add.png
    [help.bmp]=legacy/help-browser.png
    [go.bmp]=legacy/go-jump.png
    [tkanim.gif]=legacy/network-transmit-receive.png
    [previous.jpg]=legacy/go-previous.png
    [next.jpg]=legacy/go-next.png
    [pvlogo.gif]=legacy/web-browser.png
)
for name in "${!pictures[@]}"; do
    src="$icons/${pictures[$name]}"
    case "$name" in
        *.bmp) convert "$src" -background '#efefef' -alpha remove -alpha off BMP3:"$skin/$name" ;;
        *.jpg) convert "$src" -background white -alpha remove "$skin/$name" ;;
        *) convert "$src" "$skin/$name" ;;
    esac
done
ls "$skin"
