# Bash completion for nork: its commands and options, settings files for
# nork menu, documents and syntaxes for nork init, and module names from the
# source map for nork locate and nork stitch.

# The modules of the source map NORK_MAP.JSON in the current directory or the
# nearest one above it, one a line (not those no longer produced): paths from
# the map's directory, which nork locate takes from anywhere below it.
_nork_modules() {
  local dir=$PWD
  until [[ -r $dir/NORK_MAP.JSON ]]; do
    [[ -n $dir && $dir != / ]] || return 0
    dir=${dir%/*}
  done
  sed '/"no_longer_produced"/,$d' "$dir/NORK_MAP.JSON" 2>/dev/null |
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
  local commands="menu run watch init set help check xref graph locate filter stitch clean lsp"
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
      elif [[ $prev == --modules-dir ]]; then
        compopt -o filenames 2>/dev/null
        mapfile -t COMPREPLY < <(compgen -d -- "$cur")
      elif [[ $cur == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W "--syntax --modules-dir --extract --omit --report \
          --force --list-syntaxes --help" -- "$cur")
      else
        compopt -o filenames 2>/dev/null
        mapfile -t COMPREPLY < <(compgen -f -- "$cur")
      fi
      ;;
    set)
      # The key is the first word after set and its --settings FILE.
      local key_at=2
      [[ ${COMP_WORDS[2]-} == --settings ]] && key_at=4
      if [[ $prev == --settings ]]; then
        compopt -o filenames 2>/dev/null
        mapfile -t COMPREPLY < <(compgen -G "$cur*.[Ii][Nn][Ii]"; compgen -d -- "$cur")
      elif ((COMP_CWORD == key_at)); then
        mapfile -t COMPREPLY < <(compgen -W "syntax left-comment right-comment command-char \
          end-string option-marker mode fault-correction destination report documents \
          module-mode modules modules-dir --settings --help" -- "$cur")
      else
        case ${COMP_WORDS[key_at]-} in
          syntax)
            mapfile -t COMPREPLY < <(compgen -W "$("${COMP_WORDS[0]}" init --list-syntaxes \
              2>/dev/null | cut -d' ' -f1)" -- "$cur")
            ;;
          mode) mapfile -t COMPREPLY < <(compgen -W "interactive auto debug helpful" -- "$cur") ;;
          fault-correction) mapfile -t COMPREPLY < <(compgen -W "yes no" -- "$cur") ;;
          destination) mapfile -t COMPREPLY < <(compgen -W "terminal file both none" -- "$cur") ;;
          module-mode) mapfile -t COMPREPLY < <(compgen -W "omitted extracted" -- "$cur") ;;
          report | documents | modules | modules-dir)
            compopt -o filenames 2>/dev/null
            mapfile -t COMPREPLY < <(compgen -f -- "$cur")
            ;;
        esac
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
    stitch)
      if [[ $prev == --map || $prev == --settings ]]; then
        compopt -o filenames 2>/dev/null
        mapfile -t COMPREPLY < <(compgen -f -- "$cur")
      elif [[ $cur == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W "--dry-run --settings --map --help" -- "$cur")
      else
        _nork_reply_lines "$cur" < <(_nork_modules)
      fi
      ;;
    run | watch)
      # The form of --line-directives, whether bash split the word at '=' or not.
      if [[ $prev == = && ${COMP_WORDS[COMP_CWORD - 2]} == --line-directives ]]; then
        mapfile -t COMPREPLY < <(compgen -W "named absolute" -- "$cur")
      elif [[ $cur == --line-directives=* ]]; then
        mapfile -t COMPREPLY < <(compgen -P --line-directives= -W "named absolute" \
          -- "${cur#--line-directives=}")
      elif [[ $cur == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W "--lenient --no-locations --no-map \
          --force --settings --strict --quiet --deps --stamp --line-directives \
          --line-directives=absolute --keep-tabs --help" -- "$cur")
      fi
      ;;
    clean)
      [[ $cur == -* ]] && mapfile -t COMPREPLY < <(compgen -W "--help" -- "$cur")
      ;;
    check | xref | graph | filter | lsp)
      local options
      case ${COMP_WORDS[1]} in
        lsp) options="--settings --help" ;;
        check) options="--settings --strict --keep-tabs --help" ;;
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
