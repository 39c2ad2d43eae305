# bash completion for ondrel-cli: its options, page names, generator names and the
# values an option takes.

_ondrel_cli() {
  local cur prev
  cur=${COMP_WORDS[COMP_CWORD]}
  prev=${COMP_WORDS[COMP_CWORD-1]}
  local pages='Ascii VTR Wheels "RT Output" Hexadecimal HHB Tango "Free D" Misc Tracker OSC Doggi Space Atem "Osc Out" TC'
  local generators='freed rt-output doggicam artnet-timecode reader-timecode osc hhb tracker tango wheels spaceball vtr list'
  local options='--page --udp --tcp --serial --remote --port --speed --data-bits --stop-bits --parity
    --atem-dc --serial-reconnect --json --seconds --record --replay --pace --to --do --help --version
    --generate --rate --count --param --stats --csv --stream --changes --no-input --lines'
  local IFS=$'\n'
  case $prev in
    --page)
      # A label with a space goes back quoted, so that it stays one word.
      local word
      COMPREPLY=()
      while IFS= read -r word; do
        [[ ${word,,} == "${cur,,}"* ]] && COMPREPLY+=("$(printf '%q' "$word")")
      done < <(eval "printf '%s\n' $pages")
      return ;;
    --generate)
      COMPREPLY=($(IFS=' ' compgen -W "$generators" -- "$cur")); return ;;
    --serial|--record|--replay|--csv)
      COMPREPLY=($(compgen -f -- "$cur")); return ;;
    --parity)
      COMPREPLY=($(IFS=' ' compgen -W 'no odd even mark space' -- "$cur")); return ;;
    --stop-bits)
      COMPREPLY=($(IFS=' ' compgen -W '1 1.5 2' -- "$cur")); return ;;
    --data-bits)
      COMPREPLY=($(IFS=' ' compgen -W '4 5 6 7 8' -- "$cur")); return ;;
    --speed)
      COMPREPLY=($(IFS=' ' compgen -W '1200 2400 4800 9600 14400 19200 38400 56000 57600 115200 128000 256000' -- "$cur")); return ;;
    --serial-reconnect)
      COMPREPLY=($(IFS=' ' compgen -W 'on off' -- "$cur")); return ;;
    --lines)
      COMPREPLY=($(IFS=' ' compgen -W 'full compact' -- "$cur")); return ;;
    --changes)
      COMPREPLY=($(IFS=' ' compgen -W 'all latest' -- "$cur")); return ;;
    --pace)
      COMPREPLY=($(IFS=' ' compgen -W '1 2 4 max step' -- "$cur")); return ;;
    --to)
      COMPREPLY=($(IFS=' ' compgen -W 'udp: tcp: tcp-listen: serial:' -- "$cur")); compopt -o nospace; return ;;
    --remote|--port|--atem-dc|--seconds|--rate|--count|--param|--do)
      return ;;
  esac
  COMPREPLY=($(IFS=$' \n' compgen -W "$options" -- "$cur"))
}
complete -F _ondrel_cli ondrel-cli
