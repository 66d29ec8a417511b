# bash completion for vesk: commands, their options, --mount's option words,
# and file names for paths.
_vesk() {
  local cur prev command="" word
  COMPREPLY=()
  cur=${COMP_WORDS[COMP_CWORD]}
  prev=${COMP_WORDS[COMP_CWORD-1]}
  local commands="cat put cp stat ls tree resolve mkdir rm mv prefdir mounts roots which help"
  for word in "${COMP_WORDS[@]:1:COMP_CWORD-1}"; do
    case $word in
      -*) ;;
      *) if [[ " $commands " == *" $word "* ]]; then command=$word; break; fi ;;
    esac
  done
  if [[ $prev == --mount ]]; then
    # NAME=DIR[:OPTIONS]: directories after the '=', option words after a ':'.
    if [[ $cur == *=*:* ]]; then
      local head=${cur%:*} tail=${cur##*:} done="" words="ro confined nocase nolinks prepend"
      [[ $tail == *,* ]] && done=${tail%,*}, && tail=${tail##*,}
      COMPREPLY=($(compgen -P "$head:$done" -W "$words" -- "$tail"))
    elif [[ $cur == *=* ]]; then
      COMPREPLY=($(compgen -P "${cur%%=*}=" -d -- "${cur#*=}"))
    fi
    return
  fi
  if [[ $cur == -* ]]; then
    local options="--mount --help --version"
    case $command in
      ls) options+=" -l -b" ;;
      tree) options+=" -b" ;;
      cp | mkdir) options+=" -p" ;;
      put) options+=" -a --atomic" ;;
    esac
    COMPREPLY=($(compgen -W "$options" -- "$cur"))
  elif [[ -z $command ]]; then
    COMPREPLY=($(compgen -W "$commands" -- "$cur"))
  elif [[ $command == help ]]; then
    COMPREPLY=($(compgen -W "$commands" -- "$cur"))
  elif [[ $command != mounts && $command != prefdir ]]; then
    COMPREPLY=($(compgen -f -- "$cur"))
  fi
}
complete -o filenames -F _vesk vesk
