# Bash completion for nork: its commands and options, settings files for
# nork menu, documents and syntaxes for nork init, and module names from the
# source map NORK_MAP.JSON of the current directory for nork locate.

# The modules of NORK_MAP.JSON, one a line (not those no longer produced).
_nork_modules() {
  [[ -r NORK_MAP.JSON ]] || return 0
  sed '/"no_longer_produced"/,$d' NORK_MAP.JSON 2>/dev/null |
    grep -o '"module"[[:space:]]*:[[:space:]]*"[^"]*"' |
    sed 's/^"module"[[:space:]]*:[[:space:]]*"\(.*\)"$/\1/'
}

# COMPREPLY gets the lines of standard input that begin with $1.
_nork_reply_lines() {
  local line
  COMPREPLY=()
  while IFS= read -r line; do
    [[ -n $line && $line == "$1"* ]] && COMPREPLY+=("$line")
  done
}

_nork() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
  local commands="menu run init help check xref graph locate filter clean"
  COMPREPLY=()
  if ((COMP_CWORD == 1)); then
    mapfile -t COMPREPLY < <(compgen -W "$commands --help --version" -- "$cur")
    return 0
  fi
  case ${COMP_WORDS[1]} in
    menu)
      ((COMP_CWORD == 2)) || return 0
      compopt -o filenames 2>/dev/null
      mapfile -t COMPREPLY < <(compgen -G "$cur*.[Ii][Nn][Ii]"; compgen -d -- "$cur")
      ;;
    help)
      ((COMP_CWORD == 2)) && mapfile -t COMPREPLY < <(compgen -W "$commands" -- "$cur")
      ;;
    init)
      if [[ $prev == --syntax ]]; then
        # The first word of each line of the syntax list.
        mapfile -t COMPREPLY < <(compgen -W "$("${COMP_WORDS[0]}" init --list-syntaxes \
          2>/dev/null | cut -d' ' -f1)" -- "$cur")
      elif [[ $cur == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W "--syntax --force --list-syntaxes --help" -- "$cur")
      else
        compopt -o filenames 2>/dev/null
        mapfile -t COMPREPLY < <(compgen -f -- "$cur")
      fi
      ;;
    locate)
      if [[ $prev == --map ]]; then
        compopt -o filenames 2>/dev/null
        mapfile -t COMPREPLY < <(compgen -f -- "$cur")
      elif [[ $cur == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W "--map --help" -- "$cur")
      else
        _nork_reply_lines "$cur" < <(_nork_modules)
      fi
      ;;
    run)
      [[ $cur == -* ]] && mapfile -t COMPREPLY < <(compgen -W "--lenient --no-locations --no-map \
        --settings --strict --quiet --deps --stamp --help" -- "$cur")
      ;;
    clean)
      [[ $cur == -* ]] && mapfile -t COMPREPLY < <(compgen -W "--help" -- "$cur")
      ;;
    check | xref | graph | filter)
      local options
      case ${COMP_WORDS[1]} in
        check) options="--settings --strict --help" ;;
        xref) options="--settings --json --help" ;;
        graph) options="--settings --svg --help" ;;
        filter) options="--map --help" ;;
      esac
      if [[ $cur == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W "$options" -- "$cur")
      else
        compopt -o filenames 2>/dev/null
        mapfile -t COMPREPLY < <(compgen -f -- "$cur")
      fi
      ;;
    *)
      compopt -o filenames 2>/dev/null
      mapfile -t COMPREPLY < <(compgen -f -- "$cur")
      ;;
  esac
  return 0
}

complete -F _nork nork
