#!/usr/bin/env bash
# A stand-in for a cardrw-cli whose help is in CLI11's layout ("Subcommands:", "--port TEXT",
# "-h,--help"), so that the help readers are checked against that layout too.
case "$*" in
    --version) echo "cardrw-cli 1.0.0" ;;
    --help) cat <<'HELP' ;;
Sends one request to the card reader.
Usage: cardrw-cli [OPTIONS] SUBCOMMAND

Options:
  -h,--help                   Print this help message and exit
  --port TEXT                 Serial device
  --json                      Print JSON

Subcommands:
  read                        read a sector's 48 data bytes
  batch                       apply to every card
HELP
    "read --help") cat <<'HELP' ;;
read a sector's 48 data bytes
Usage: cardrw-cli read [OPTIONS]

Options:
  -h,--help                   Print this help message and exit
  --sector INT:INT in [0 - 15]=1
                              Sector 0 to 15
  --key-type TEXT             Key A or B
HELP
    "batch --help") cat <<'HELP' ;;
apply to every card
Usage: cardrw-cli batch [OPTIONS] [SUBCOMMAND]

Options:
  -h,--help                   Print this help message and exit
  --count UINT                Stop after this many cards

Subcommands:
  read                        read each card
HELP
    "batch read --help") cat <<'HELP' ;;
read each card
Usage: cardrw-cli batch read [OPTIONS]

Options:
  -h,--help                   Print this help message and exit
  --sector INT                Sector
HELP
    *) exit 109 ;;
esac
