
 Performance counter stats for process id '3463,3465':

   <not supported>      cycles:u                                                    
   <not supported>      cycles:k                                                    
   <not supported>      instructions:u                                              
   <not supported>      instructions:k                                              
              3111      context-switches                 #   18.252 K/sec                  
            170.45 msec task-clock                       #    0.085 CPUs utilized          

       2.002302933 seconds time elapsed

