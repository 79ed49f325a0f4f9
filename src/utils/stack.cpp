// stack
